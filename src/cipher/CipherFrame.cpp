/*
 * A group box that encodes or decodes one chosen text file through EncodedFile and can show its
 * content in a viewer. Choosing a file records its path, offers to restore or remove whatever an
 * interrupted rewrite left beside it, and then reads the file's header to decide which of Codifica
 * and Decodifica to enable. Each command asks for a password, runs under a wait cursor with every
 * button off, forgets the password, and re-reads the file so the buttons match its new state;
 * failures appear in a message box. The header and the current password are the state shared
 * between the click handlers and the commands.
 */
#include "cipher/CipherFrame.h"
#include "platform/Texts.h"

#include "cipher/frmPassword.h"
#include "cipher/frmView.h"
#include "platform/Dialogs.h"
#include "platform/SafeRewrite.h"
#include "ui/Controls.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>

CipherFrame::CipherFrame(const Platform& platform, QWidget* parent)
    : QGroupBox(parent)
    , m_platform(platform)
{
    setTitle(QStringLiteral("Codifica/Decodifica file"));
    Controls::place(this, QStringLiteral("Frame12"), 3012, 396, 2676, 1656);
    setFont(Fonts::small());
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Colors::Navy);
    setPalette(pal);

    m_cmdCodifica = Controls::button(this, QStringLiteral("cmdCodifica"), QStringLiteral("Codifica"), 168, 276, 1116,
                                     252);
    m_cmdDecodifica = Controls::button(this, QStringLiteral("cmdDecodifica"), QStringLiteral("Decodifica"), 1356, 276,
                                       1116, 252);
    m_cmdDialogo = Controls::button(this, QStringLiteral("cmdDialogo"), QStringLiteral("Seleziona"), 168, 588, 1116,
                                    252);
    m_cmdView = Controls::button(this, QStringLiteral("cmdView"), QStringLiteral("Visualizza"), 1356, 588, 1116, 252);
    m_txtFile = Controls::pathBox(this, QStringLiteral("txtFile"), 168, 900, 2316, 564);
    Controls::setForeground(m_txtFile, Colors::Navy);
    // Codifica and Decodifica stay off until txtFile_Change has read the header of a chosen file.
    m_cmdCodifica->setEnabled(false);
    m_cmdDecodifica->setEnabled(false);

    connect(m_cmdDialogo, &QPushButton::clicked, this, &CipherFrame::cmdDialogo_Click);
    connect(m_cmdCodifica, &QPushButton::clicked, this, &CipherFrame::cmdCodifica_Click);
    connect(m_cmdDecodifica, &QPushButton::clicked, this, &CipherFrame::cmdDecodifica_Click);
    connect(m_cmdView, &QPushButton::clicked, this, &CipherFrame::cmdView_Click);
}

// The remembered dialog name m_cdlOneFileName is kept, so the next file dialog still opens at the
// last file chosen; the Seleziona button is not touched.
void CipherFrame::resetSelection()
{
    m_cmdCodifica->setEnabled(false);
    m_cmdDecodifica->setEnabled(false);
    m_cmdView->setEnabled(false);
    m_path.clear();
    m_txtFile->setPlainText(QString());
}

void CipherFrame::cmdDialogo_Click()
{
    OpenFileRequest request;
    request.title = Texts::ProductTitle + QStringLiteral(" - Seleziona file");
    request.filter = QStringLiteral("Files di testo (*.txt)|*.txt");
    request.flags = 4; // no read-only check box
    request.initialName = m_cdlOneFileName;
    const OpenFileResult chosen = m_platform.dialogs->openFile(window(), request);
    // Cancelling leaves the previous selection and the buttons as they were.
    if (chosen.cancelled)
        return;
    m_cdlOneFileName = chosen.path;
    // m_path holds the native form used by the file operations, while the text box and the next
    // dialog use the path as chosen.
    m_path = chosen.native();
    m_txtFile->setPlainText(chosen.path);
    // Leftovers are handled before the header is read, so if a copy is restored, txtFile_Change
    // judges the restored content.
    offerLeftovers();
    txtFile_Change();
}

// What an interrupted command left beside the chosen file: a complete copy of its old
// content is offered back (and kept when refused: it may be the only whole one). Every
// other leftover is offered for removal and otherwise left alone: an unfinished
// temporary file or a copy of the content the file still has, which no one needs, and a
// copy that does not prove it belongs to this file (of another file, now deleted, that
// had the same inode number, or one with nothing to tell whose it is), which is never
// put back over it.
void CipherFrame::offerLeftovers()
{
    using SafeRewrite::Leftover;
    const QString file = SafeRewrite::shown(m_path);
    for (const Leftover& leftover : SafeRewrite::findLeftovers(m_path)) {
        const QString name = SafeRewrite::shown(leftover.path);
        QString question;
        switch (leftover.kind) {
        case Leftover::CompleteCopy:
            question = QStringLiteral("Un'operazione sul file %1 è stata interrotta e il file potrebbe essere "
                                      "incompleto. La copia %2 contiene il suo contenuto precedente, completo.\n\n"
                                      "Ripristinare il file dalla copia?");
            break;
        case Leftover::StaleCopy:
            question = QStringLiteral("Accanto al file %1 è rimasta la copia %2, lasciata da un'operazione interrotta "
                                      "prima di modificarlo; il file %1 è integro.\n\nEliminare la copia?");
            break;
        case Leftover::ForeignCopy:
            question = QStringLiteral("Accanto al file %1 c'è la copia %2, lasciata da un'operazione interrotta su un "
                                      "altro file, ora eliminato, che aveva lo stesso numero di identificazione sul "
                                      "disco: non appartiene al file %1 e non verrà usata per ripristinarlo.\n\n"
                                      "Eliminare la copia? Rispondendo No resta dov'è.");
            break;
        case Leftover::UnprovenCopy:
            question = QStringLiteral("Accanto al file %1 c'è la copia %2, lasciata da un'operazione interrotta, ma "
                                      "non è possibile verificare che appartenga al file %1: non verrà usata per "
                                      "ripristinarlo. Se contiene il vecchio contenuto del file, la si può ricopiare "
                                      "a mano.\n\nEliminare la copia? Rispondendo No resta dov'è.");
            break;
        case Leftover::NewContent:
        case Leftover::PartialCopy:
            question = QStringLiteral("Accanto al file %1 è rimasto il file temporaneo %2, lasciato incompleto da "
                                      "un'operazione interrotta; il file %1 è integro.\n\nEliminare il file "
                                      "temporaneo?");
            break;
        }
        // Any answer other than Yes leaves the leftover where it is, including a refused restore
        // of a complete copy.
        if (m_platform.dialogs->messageBox(window(), question.arg(file, name), MsgStyle::YesNoQuestion,
                                           window()->windowTitle())
            != MsgAnswer::Yes)
            continue;
        // Only a CompleteCopy is restored over the file; every other kind can only be removed.
        const SafeRewrite::Result result = leftover.kind == Leftover::CompleteCopy
                                               ? SafeRewrite::restore(m_path, leftover)
                                               : SafeRewrite::remove(leftover);
        // A failure is reported, and the loop still moves on to the next leftover.
        if (!result.ok)
            m_platform.dialogs->messageBox(window(), result.message, MsgStyle::Critical, window()->windowTitle());
    }
}

void CipherFrame::txtFile_Change()
{
    const EncodedFile::Selection selection = EncodedFile::readSelection(path());
    // An unreadable or missing file turns off all three actions, but Seleziona stays available.
    if (!selection.present) {
        m_cmdCodifica->setEnabled(false);
        m_cmdDecodifica->setEnabled(false);
        m_cmdView->setEnabled(false);
        return;
    }
    // The header is kept so that cmdDecodifica_Click can check the password before any command
    // runs.
    m_intestazioneFile = selection.header;
    // Exactly one of the two commands is enabled: an encoded file can only be decoded, any other
    // file only encoded. Visualizza is enabled either way.
    const bool encoded = EncodedFile::isEncoded(m_intestazioneFile);
    m_cmdCodifica->setEnabled(!encoded);
    m_cmdDecodifica->setEnabled(encoded);
    m_cmdView->setEnabled(true);
}

void CipherFrame::askPassword()
{
    frmPassword password(m_platform, window());
    password.exec();
    // The password is read after the modal dialog closes; the callers treat an empty one as no
    // answer and do nothing.
    m_passwordCorrente = password.password();
}

void CipherFrame::cmdCodifica_Click()
{
    askPassword();
    if (m_passwordCorrente.isEmpty())
        return;
    runCommand(&CipherFrame::Codifica);
}

void CipherFrame::cmdDecodifica_Click()
{
    askPassword();
    if (m_passwordCorrente.isEmpty())
        return;
    // The password is checked against the header read at selection time, before anything is
    // written; on a mismatch it is forgotten at once.
    if (!EncodedFile::passwordMatches(m_intestazioneFile, EncodedFile::passwordBytes(m_passwordCorrente))) {
        m_passwordCorrente.clear();
        m_platform.dialogs->messageBox(window(), QStringLiteral("Spiacente - la password non è corretta."),
                                       MsgStyle::Exclamation, window()->windowTitle());
        return;
    }
    runCommand(&CipherFrame::Decodifica);
}

// The command under the hourglass with every button off; the buttons come back from
// the file's new state, and the password is forgotten as soon as it has served.
void CipherFrame::runCommand(EncodedFile::Outcome (CipherFrame::*command)())
{
    QWidget* main = window();
    main->setCursor(Qt::WaitCursor);
    m_cmdCodifica->setEnabled(false);
    m_cmdDecodifica->setEnabled(false);
    m_cmdView->setEnabled(false);
    m_cmdDialogo->setEnabled(false);
    // The command runs synchronously with no event loop in between, so the repaint is what makes
    // the wait cursor and the disabled buttons visible before it starts.
    main->repaint();

    const EncodedFile::Outcome outcome = (this->*command)();
    // The password is cleared right after the command returns, whether or not it succeeded.
    m_passwordCorrente.clear();

    // Re-reading the file sets Codifica, Decodifica and Visualizza from what the file now is, on
    // success and on failure alike.
    txtFile_Change();
    // Seleziona is re-enabled separately because txtFile_Change never touches it.
    m_cmdDialogo->setEnabled(true);
    main->unsetCursor();
    // The outcome is reported only after the cursor is restored, so no message box appears under
    // the wait cursor.
    report(outcome);
}

EncodedFile::Outcome CipherFrame::Codifica()
{
    return EncodedFile::Codifica(path(), EncodedFile::passwordBytes(m_passwordCorrente));
}

EncodedFile::Outcome CipherFrame::Decodifica()
{
    return EncodedFile::Decodifica(path(), EncodedFile::passwordBytes(m_passwordCorrente));
}

void CipherFrame::report(const EncodedFile::Outcome& outcome)
{
    // Success is silent; only a failure shows its message.
    if (!outcome.ok)
        m_platform.dialogs->messageBox(window(), outcome.message, MsgStyle::Critical, window()->windowTitle());
}

void CipherFrame::cmdView_Click()
{
    QWidget* main = window();
    main->setCursor(Qt::WaitCursor);
    frmView view(m_platform, main);
    // A zero result means the file is open; a negative value is reported as not a regular file,
    // and any other nonzero value is turned into text by SafeRewrite::reasonFor.
    const int error = view.open(path());
    // The cursor is restored before either the error message or the viewer appears.
    main->unsetCursor();
    if (error) {
        report({false, QStringLiteral("Impossibile aprire il file %1: %2.")
                           .arg(SafeRewrite::shown(path()), error < 0 ? QStringLiteral("non è un file ordinario")
                                                                      : SafeRewrite::reasonFor(error))});
        return;
    }
    view.setWindowTitle(QStringLiteral("Pravento - ") + QFile::decodeName(path()));
    view.exec();
}
