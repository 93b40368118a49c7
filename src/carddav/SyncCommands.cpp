#include "carddav/SyncCommands.h"

#include "carddav/CardDavClient.h"
#include "carddav/CardSync.h"
#include "carddav/SyncSettingsWindow.h"
#include "carddav/SyncState.h"
#include "platform/Dialogs.h"
#include "platform/PasswordStore.h"

#include <QProgressDialog>

namespace {

const QString Title = QStringLiteral("Pravento 1.0");

// The keyring's key: one password per user and server.
QString passwordKey(const SyncState& s)
{
    return s.user + QLatin1Char('@') + s.server;
}

QString countOf(int n, const char* one, const char* many)
{
    return n == 1 ? QString::fromUtf8(one) : QString::fromUtf8(many).arg(n);
}

QString summary(const CardSync::Counts& n)
{
    QStringList lines;
    lines << countOf(n.uploaded, "1 scheda inviata al server.", "%1 schede inviate al server.")
          << countOf(n.downloaded, "1 scheda ricevuta dal server.", "%1 schede ricevute dal server.")
          << countOf(n.deletedRemote, "1 scheda cancellata sul server.", "%1 schede cancellate sul server.")
          << countOf(n.deletedLocal, "1 scheda cancellata nella rubrica.", "%1 schede cancellate nella rubrica.");
    if (n.conflicts)
        lines << countOf(
            n.conflicts,
            "1 scheda era cambiata sia qui sia sul server: ora ci sono entrambe le versioni, qui e sul server.",
            "%1 schede erano cambiate sia qui sia sul server: ora ci sono entrambe le versioni, qui e sul server.");
    if (n.left)
        lines << countOf(n.left, "1 scheda è cambiata durante la sincronizzazione: la prossima la riprende.",
                         "%1 schede sono cambiate durante la sincronizzazione: la prossima le riprende.");
    return lines.join(QLatin1Char('\n'));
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
    if (!state.load(statePath()))
        state = SyncState();
    QString password;
    if (!state.user.isEmpty())
        m_context.passwords->read(passwordKey(state), password);
    SyncSettingsWindow window(m_context.parent);
    window.setValues(state.server, state.user, password, state.book);
    if (window.exec() != QDialog::Accepted)
        return false;
    const bool sameBook = window.book() == state.book && window.server() == state.server;
    state.server = window.server();
    state.user = window.user();
    if (!sameBook) {
        // Another address book: nothing of the last sync applies to it.
        state.book = window.book();
        state.records.clear();
        state.token.clear();
    }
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
        message(QStringLiteral("Le informazioni dell'ultima sincronizzazione non si possono leggere."),
                MsgStyle::Critical);
        return false;
    }
    if (state.book.isEmpty()) {
        if (!settings() || !state.load(statePath()) || state.book.isEmpty())
            return false;
    }
    QString password;
    if (!state.user.isEmpty()) {
        const PasswordStore::Result r = m_context.passwords->read(passwordKey(state), password);
        if (r != PasswordStore::Result::Ok) {
            message(m_context.passwords->errorString(), MsgStyle::Critical);
            return false;
        }
    }
    CardDavClient client(QUrl(state.book), state.user, password);
    password.fill(QLatin1Char(' '));
    CardSync sync(client, *m_context.archive, state, statePath());
    QProgressDialog progress(QStringLiteral("Sincronizzazione con il server..."), QStringLiteral("Annulla"), 0, 0,
                             m_context.parent);
    progress.setObjectName(QStringLiteral("syncProgress"));
    progress.setWindowTitle(Title);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(m_context.progressDelayMs);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    QObject::connect(&progress, &QProgressDialog::canceled, &client, &CardDavClient::cancel);
    QObject::connect(&sync, &CardSync::progress, &progress, [&](int done, int total) {
        progress.setMaximum(total);
        progress.setValue(done);
    });
    const bool ok = sync.run(QUrl(state.book));
    progress.close();
    const CardSync::Counts& n = sync.counts();
    const bool changed = n.downloaded || n.deletedLocal || n.conflicts;
    if (ok) {
        message(QStringLiteral("Sincronizzazione completata.\n") + summary(n),
                n.conflicts || n.left ? MsgStyle::Exclamation : MsgStyle::Information);
    } else {
        message(QStringLiteral("La sincronizzazione si è fermata: %1\nQuanto già fatto è registrato; la prossima "
                               "sincronizzazione riprende da lì.\n")
                        .arg(sync.error())
                    + summary(n),
                MsgStyle::Critical);
    }
    return changed;
}
