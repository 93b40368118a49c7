/*
 * Carries out the address book's two sync commands. settings() shows the settings window, saves
 * server, user and book to a state file and stores the password in the keyring under
 * "user@server". sync() loads those, builds a CardDAV client and a CardSync over the archive, and
 * runs the sync from a nested event loop, with a window-modal progress box that can cancel it. The
 * closing message is built from the sync's counts. The state file path is the context's own, or
 * else one derived from the archive's path. sync() opens settings() first when no book is chosen.
 */
#include "carddav/SyncCommands.h"

#include "carddav/CardDavClient.h"
#include "carddav/CardSync.h"
#include "carddav/SyncSettingsWindow.h"
#include "carddav/SyncState.h"
#include "platform/Dialogs.h"
#include "platform/PasswordStore.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>

namespace {

const QString Title = QStringLiteral("Pravento 1.0");
const QString SettingsCommand = QStringLiteral("Impostazioni di sincronizzazione...");

// The keyring's key: one password per user and server.
QString passwordKey(const SyncState& s)
{
    // For user "u" and server "s" the key is "u@s", so changing either one reads or writes another
    // password.
    return s.user + QLatin1Char('@') + s.server;
}

QString countOf(int n, const char* one, const char* many)
{
    // Any count other than 1, zero included, takes the plural text with the number put in.
    return n == 1 ? QString::fromUtf8(one) : QString::fromUtf8(many).arg(n);
}

// Names of cards, a few at most, for a message.
QString someNames(const QStringList& names)
{
    constexpr qsizetype Shown = 5;
    QString out = names.mid(0, Shown).join(QStringLiteral(", "));
    // With 7 names, the first five are listed, followed by " e altre 2".
    if (names.size() > Shown)
        out += QStringLiteral(" e altre %1").arg(names.size() - Shown);
    return out;
}

QString summary(const CardSync& sync)
{
    const CardSync::Counts& n = sync.counts();
    QStringList lines;
    // These four lines are always shown, even at zero; the lines below appear only when their
    // count or list is non-empty.
    lines << countOf(n.uploaded, "1 scheda inviata al server.", "%1 schede inviate al server.")
          << countOf(n.downloaded, "1 scheda ricevuta dal server.", "%1 schede ricevute dal server.")
          << countOf(n.deletedRemote, "1 scheda cancellata sul server.", "%1 schede cancellate sul server.")
          << countOf(n.deletedLocal, "1 scheda cancellata nella rubrica.", "%1 schede cancellate nella rubrica.");
    if (n.paired)
        lines << countOf(n.paired, "1 scheda era già uguale qui e sul server.",
                         "%1 schede erano già uguali qui e sul server.");
    if (n.conflicts)
        lines << countOf(
            n.conflicts,
            "1 scheda era cambiata sia qui sia sul server: ora ci sono entrambe le versioni, qui e sul server.",
            "%1 schede erano cambiate sia qui sia sul server: ora ci sono entrambe le versioni, qui e sul server.");
    if (n.shortened)
        lines << countOf(n.shortened,
                         "1 scheda ricevuta aveva valori troppo lunghi per la rubrica: sono stati accorciati.",
                         "%1 schede ricevute avevano valori troppo lunghi per la rubrica: sono stati accorciati.");
    if (!n.keptThere.isEmpty())
        lines << QStringLiteral("Restano solo sul server, senza cambiamenti, le schede che la rubrica non può "
                                "contenere: %1.")
                     .arg(someNames(n.keptThere));
    if (!n.outside.isEmpty())
        lines << QStringLiteral("Il server ha indicato schede fuori dalla rubrica scelta, che sono state ignorate: %1.")
                     .arg(someNames(n.outside));
    if (n.left)
        lines << countOf(n.left, "1 scheda è cambiata durante la sincronizzazione: la prossima la riprende.",
                         "%1 schede sono cambiate durante la sincronizzazione: la prossima le riprende.");
    // The damage text is shown as given, between the parentheses.
    if (!sync.damage().isEmpty())
        lines << QStringLiteral("Le informazioni dell'ultima sincronizzazione erano danneggiate (%1): non sono state "
                                "usate, e le schede sono state abbinate per contenuto, senza cancellarne nessuna.")
                     .arg(sync.damage());
    return lines.join(QLatin1Char('\n'));
}

QString unpairedQuestion(int send, int take)
{
    // `send` counts local cards with no match on the server, and `take` counts server cards with
    // no match here.
    return QStringLiteral("Non ci sono informazioni di una sincronizzazione precedente con questa rubrica del server. "
                          "%1 schede della rubrica e %2 schede del server non hanno una scheda uguale dall'altra "
                          "parte.\nSe le due rubriche contengono le stesse persone con dati diversi, continuando si "
                          "avranno due schede per ciascuna.\nInviare e ricevere queste schede?")
        .arg(send)
        .arg(take);
}

} // namespace

SyncCommands::SyncCommands(const SyncContext& context)
    : m_context(context)
{
}

QString SyncCommands::statePath() const
{
    return m_context.statePath.isEmpty() ? SyncState::pathFor(m_context.archivePath) : m_context.statePath;
}

void SyncCommands::message(const QString& text, int style) const
{
    m_context.dialogs->messageBox(m_context.parent, text, style, Title);
}

bool SyncCommands::settings()
{
    SyncState state;
    // A state file that cannot be read is replaced by empty settings, so the window still opens.
    if (!state.load(statePath()))
        state = SyncState();
    QString password;
    if (!state.user.isEmpty())
        m_context.passwords->read(passwordKey(state), password);
    SyncSettingsWindow window(m_context.parent);
    window.setValues(state.server, state.user, password, state.book);
    if (window.exec() != QDialog::Accepted)
        return false;
    // Another address book: the records of the last sync, which name theirs, are not used with it.
    state.server = window.server();
    state.user = window.user();
    state.book = window.book();
    // The password is stored only for a named user. If storing it fails, the state file is left as
    // it was.
    if (!window.user().isEmpty()
        && m_context.passwords->write(passwordKey(state), window.password()) != PasswordStore::Result::Ok) {
        message(m_context.passwords->errorString(), MsgStyle::Critical);
        return false;
    }
    if (!state.save(statePath())) {
        message(QStringLiteral("Impossibile salvare le impostazioni di sincronizzazione."), MsgStyle::Critical);
        return false;
    }
    return true;
}

bool SyncCommands::sync()
{
    SyncState state;
    if (!state.load(statePath())) {
        message(QStringLiteral("Le impostazioni di sincronizzazione non si possono leggere: sceglierle di nuovo con "
                               "\u00ab%1\u00bb.")
                    .arg(SettingsCommand),
                MsgStyle::Critical);
        return false;
    }
    // With no book chosen, the settings window opens first. The state is then read again from the
    // file, because settings() saved its own copy.
    if (state.book.isEmpty()) {
        if (!settings() || !state.load(statePath()) || state.book.isEmpty())
            return false;
    }
    QString password;
    // With no user the client gets an empty password; with a user, a password that cannot be read
    // stops the command.
    if (!state.user.isEmpty()) {
        const PasswordStore::Result r = m_context.passwords->read(passwordKey(state), password);
        if (r != PasswordStore::Result::Ok) {
            message(m_context.passwords->errorString(), MsgStyle::Critical);
            return false;
        }
    }
    CardDavClient client(QUrl(state.book), state.user, password);
    // Overwrites this function's copy of the password once the client has been given it.
    password.fill(QLatin1Char(' '));
    CardSync sync(client, *m_context.archive);
    QProgressDialog progress(QStringLiteral("Sincronizzazione con il server..."), QStringLiteral("Annulla"), 0, 0,
                             m_context.parent);
    sync.confirmUnpaired = [&](int send, int take) {
        // The question is parented to the progress box while that box is visible, so it shows
        // above the window-modal box.
        QWidget* over = progress.isVisible() ? &progress : m_context.parent;
        return m_context.dialogs->messageBox(over, unpairedQuestion(send, take), MsgStyle::YesNoQuestion, Title)
               == MsgAnswer::Yes;
    };
    progress.setObjectName(QStringLiteral("syncProgress"));
    progress.setWindowTitle(Title);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(m_context.progressDelayMs);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    QObject::connect(&progress, &QProgressDialog::canceled, &sync, &CardSync::cancel);
    // The box is drawn again a few times a second at most: each new value repaints it.
    QElapsedTimer shown;
    QObject::connect(&sync, &CardSync::progress, &progress, [&](int done, int total) {
        // A value arriving within 100 ms of the last repaint is skipped unless the work is
        // complete. At 40 ms, for example, 50 of 200 is skipped, while 200 of 200 is always shown.
        if (shown.isValid() && shown.elapsed() < 100 && done < total)
            return;
        shown.start();
        progress.setMaximum(total);
        progress.setValue(done);
    });
    // The sync runs from the event loop; the command waits for its end as a modal box would,
    // the progress box window-modal meanwhile.
    QEventLoop loop;
    bool ok = false;
    // finished carries the sync's result out of the loop and ends the wait.
    QObject::connect(&sync, &CardSync::finished, &loop, [&](bool result) {
        ok = result;
        loop.quit();
    });
    // Started only after every connection is made, so no signal is missed.
    sync.start(QUrl(state.book));
    loop.exec();
    // With auto-close off, the box stays until here, behind nothing, until the sync has ended.
    progress.close();
    const CardSync::Counts& n = sync.counts();
    // Only downloads, local deletions and conflicts, whose server copy is added here, change the
    // archive's cards. Uploads do not. The value is returned even when the sync stopped, because
    // the work already done is recorded.
    const bool changed = n.downloaded || n.deletedLocal || n.conflicts;
    if (ok) {
        message(QStringLiteral("Sincronizzazione completata.\n") + summary(sync), MsgStyle::Information);
    } else {
        QString why = sync.error();
        // After an authentication failure the message also points to the settings command.
        if (sync.authenticationFailed())
            why += QStringLiteral(" Controllare nome utente e password con \u00ab%1\u00bb.").arg(SettingsCommand);
        message(QStringLiteral("La sincronizzazione si è fermata: %1\nQuanto già fatto è registrato; la prossima "
                               "sincronizzazione riprende da lì.\n")
                        .arg(why)
                    + summary(sync),
                MsgStyle::Critical);
    }
    return changed;
}
