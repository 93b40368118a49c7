/*
 * Builds the address-book frame's right-click menu and runs its commands: importing cards from a
 * chosen vCard file, exporting every card of the archive to a new one, and starting a server sync
 * or its settings. Each command checks that the archive is loaded, asks for a file through the
 * platform's dialogs, then hands the work to VCardTransfer with a progress box. The outcome is
 * reported in a message box. The menu rebuilds nothing after its first use, but it refreshes the
 * enabled state of its actions each time it pops up. cardsImported is emitted whenever the archive
 * may have gained cards, so the frame can show them.
 */
#include "addressbook/VCardMenu.h"

#include "addressbook/CardArchive.h"
#include "addressbook/SyncLauncher.h"
#include "addressbook/VCardTransfer.h"
#include "platform/Beeper.h"
#include "platform/Dialogs.h"
#include "platform/Platform.h"
#include "platform/RegularFile.h"
#include "platform/SafeRewrite.h"
#include "platform/Texts.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QProgressDialog>

namespace {

const QString VCardFilter = QStringLiteral("vCard (*.vcf)|*.vcf;*.vcard|Tutti i file (*)|*");

// A window-modal progress box that shows itself only when the work lasts.
class ProgressBox
{
public:
    // The range 0..1000 matches the per-mille values that the transfer callback reports.
    ProgressBox(QWidget* parent, const QString& label)
        : m_dialog(label, QStringLiteral("Annulla"), 0, 1000, parent)
    {
        m_dialog.setObjectName(QStringLiteral("vCardProgress"));
        m_dialog.setWindowTitle(Texts::ProductTitle);
        m_dialog.setWindowModality(Qt::WindowModal);
        // QProgressDialog stays hidden until the work looks likely to last longer than half a
        // second, so quick imports and exports show no box.
        m_dialog.setMinimumDuration(500);
        // Without these two settings, reaching 1000 would reset or hide the dialog before the work
        // returned; close() is called explicitly instead.
        m_dialog.setAutoReset(false);
        m_dialog.setAutoClose(false);
        m_dialog.setValue(0);
        // The wait cursor is set here and restored in the destructor, so it is restored on every
        // path that leaves the scope holding the box.
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~ProgressBox() { QApplication::restoreOverrideCursor(); }

    VCardTransfer::Progress callback()
    {
        // The callback captures this, so it must not be called after the ProgressBox is destroyed.
        // It returns false once "Annulla" has been pressed, which tells the transfer to stop.
        return [this](int permille) {
            m_dialog.setValue(permille);
            return !m_dialog.wasCanceled();
        };
    }
    void close() { m_dialog.close(); }

private:
    QProgressDialog m_dialog;
};

QString countOf(int n, const char* one, const char* many)
{
    // For example, countOf(3, "1 scheda esportata", "%1 schede esportate") gives "3 schede
    // esportate", and n == 0 gives "0 schede esportate". Only n == 1 uses the singular text,
    // without arg().
    return n == 1 ? QString::fromUtf8(one) : QString::fromUtf8(many).arg(n);
}

} // namespace

VCardMenu::VCardMenu(QWidget* frame, const Platform& platform, CardArchive& archive)
    : QObject(frame)
    , m_frame(frame)
    , m_platform(platform)
    , m_archive(archive)
{
    // Without CustomContextMenu, QWidget never emits customContextMenuRequested and the menu would
    // not appear.
    frame->setContextMenuPolicy(Qt::CustomContextMenu);
    // pos comes in the frame's coordinates and popup() needs global ones.
    connect(frame, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { menu()->popup(m_frame->mapToGlobal(pos)); });
}

QMenu* VCardMenu::menu()
{
    // The menu is built on first use. m_menu is a QPointer, so if the QMenu is destroyed with its
    // parent it reads as null here and is built again.
    if (!m_menu) {
        m_menu = new QMenu(m_frame);
        m_menu->setObjectName(QStringLiteral("mnuVCard"));
        QAction* import = m_menu->addAction(QStringLiteral("Importa schede da vCard..."), this,
                                            &VCardMenu::importCards);
        import->setObjectName(QStringLiteral("mnuImportaVCard"));
        QAction* exportAll = m_menu->addAction(QStringLiteral("Esporta tutte le schede in vCard..."), this,
                                               &VCardMenu::exportCards);
        exportAll->setObjectName(QStringLiteral("mnuEsportaVCard"));
        m_menu->addSeparator();
        QAction* sync = m_menu->addAction(QStringLiteral("Sincronizza con il server..."), this,
                                          [this] { runSync(SyncCommand::Sync); });
        sync->setObjectName(QStringLiteral("mnuSincronizza"));
        QAction* settings = m_menu->addAction(QStringLiteral("Impostazioni di sincronizzazione..."), this,
                                              [this] { runSync(SyncCommand::Settings); });
        settings->setObjectName(QStringLiteral("mnuImpostazioniSincronizzazione"));
    }
    // The enabled state is set on every popup because the archive can be loaded or closed between
    // one popup and the next.
    for (QAction* action : m_menu->actions())
        action->setEnabled(m_archive.isLoaded());
    return m_menu;
}

void VCardMenu::runSync(SyncCommand command)
{
    // The frame is told about new cards only when the launcher returns true.
    if (m_archive.isLoaded() && SyncLauncher::run(command, m_frame, m_archive, *m_platform.dialogs))
        emit cardsImported();
}

void VCardMenu::message(const QString& text, int style)
{
    // Only critical messages beep, and only when the platform supplies a beeper.
    if (style == MsgStyle::Critical && m_platform.beeper)
        m_platform.beeper->beep();
    m_platform.dialogs->messageBox(m_frame, text, style, Texts::ProductTitle);
}

void VCardMenu::importCards()
{
    if (!m_archive.isLoaded())
        return;
    OpenFileRequest request;
    request.title = QStringLiteral("Importa schede da vCard");
    request.filter = VCardFilter;
    request.flags = 4;                   // no read-only check box
    request.keepCurrentDirectory = true; // the archive is looked for in the current directory
    const OpenFileResult chosen = m_platform.dialogs->openFile(m_frame, request);
    if (chosen.cancelled)
        return;

    // The exact name chosen, opened without blocking: a FIFO with no writer, a device or a
    // folder is refused with its reason instead of holding the program or being read forever.
    QFile file;
    // A negative result means the path is not a regular file; a positive one is an error code that
    // SafeRewrite turns into a reason.
    if (const int error = openRegularFile(chosen.native(), file)) {
        message(QStringLiteral("Impossibile leggere il file %1: %2.")
                    .arg(SafeRewrite::shown(chosen.native()),
                         error < 0 ? QStringLiteral("non è un file ordinario") : SafeRewrite::reasonFor(error)),
                MsgStyle::Critical);
        return;
    }
    VCardTransfer::ImportResult result;
    {
        ProgressBox progress(m_frame, QStringLiteral("Importazione delle schede..."));
        result = VCardTransfer::importCards(file, file.size(), m_archive, progress.callback());
        progress.close();
    }
    switch (result.outcome) {
    case VCardTransfer::ImportResult::Done:
        // The frame refreshes only when at least one card was actually added.
        if (result.imported > 0)
            emit cardsImported();
        // A summary of cards all taken whole reports a success; one that tells of cards
        // shortened or left out is a warning.
        message(VCardTransfer::importSummary(result),
                result.skipped == 0 && result.shortened == 0 ? MsgStyle::Information : MsgStyle::Exclamation);
        break;
    case VCardTransfer::ImportResult::NotVCard:
        message(QStringLiteral("Il file scelto non contiene schede vCard !"), MsgStyle::Critical);
        break;
    case VCardTransfer::ImportResult::ReadError:
        message(QStringLiteral("Errore nella lettura del file: nessuna scheda importata !"), MsgStyle::Critical);
        break;
    case VCardTransfer::ImportResult::ArchiveError:
        message(QStringLiteral("Importazione non riuscita: l'archivio è rimasto com'era !"), MsgStyle::Critical);
        break;
    case VCardTransfer::ImportResult::Cancelled:
        message(QStringLiteral("Importazione annullata: nessuna scheda importata."), MsgStyle::Exclamation);
        break;
    }
}

void VCardMenu::exportCards()
{
    if (!m_archive.isLoaded())
        return;
    // An empty archive is refused before any file dialog, so no empty vCard file is created.
    if (m_archive.cardCount() <= 0) {
        message(QStringLiteral("Nessuna scheda da esportare !"), MsgStyle::Exclamation);
        return;
    }
    OpenFileRequest request;
    request.title = QStringLiteral("Esporta tutte le schede in vCard");
    request.filter = QStringLiteral("vCard (*.vcf)|*.vcf");
    request.initialName = QStringLiteral("Rubrica.vcf");
    request.keepCurrentDirectory = true;
    const OpenFileResult chosen = m_platform.dialogs->saveFile(m_frame, request);
    if (chosen.cancelled)
        return;
    // Writing the cards over the archive they come from would lose them all.
    if (sameFile(chosen.native(), QFile::encodeName(m_archive.fileName()))) {
        message(QStringLiteral("Scegliere un file diverso dall'archivio !"), MsgStyle::Critical);
        return;
    }

    VCardTransfer::ExportResult result;
    {
        ProgressBox progress(m_frame, QStringLiteral("Esportazione delle schede..."));
        result = VCardTransfer::exportCards(m_archive, chosen.native(), progress.callback());
        progress.close();
    }
    switch (result.outcome) {
    case VCardTransfer::ExportResult::Done: {
        QString text = countOf(result.written, "1 scheda esportata", "%1 schede esportate");
        // A symbolic link was followed: say where the cards went.
        if (result.file != chosen.native())
            text += QStringLiteral(" nel file %1, a cui rimanda il collegamento %2")
                        .arg(SafeRewrite::shown(result.file), SafeRewrite::shown(chosen.native()));
        message(text, MsgStyle::Information);
        break;
    }
    case VCardTransfer::ExportResult::ArchiveError:
        message(QStringLiteral("Impossibile leggere l'archivio: il file non è stato scritto !"), MsgStyle::Critical);
        break;
    case VCardTransfer::ExportResult::WriteError:
        // The transfer's own message, when it has one, is shown in place of the generic text.
        message(result.message.isEmpty() ? QStringLiteral("Impossibile scrivere il file !") : result.message,
                MsgStyle::Critical);
        break;
    case VCardTransfer::ExportResult::Cancelled:
        message(QStringLiteral("Esportazione annullata: il file non è stato scritto."), MsgStyle::Exclamation);
        break;
    }
}
