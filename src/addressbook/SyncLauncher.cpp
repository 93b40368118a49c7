/*
 * Loads the sync library on first use, caches its entry point, and hands it a context that wraps
 * the archive for the length of one command. A load failure becomes a critical message box and a
 * false result.
 */
#include "addressbook/SyncLauncher.h"

#include "addressbook/ArchiveForSync.h"
#include "addressbook/CardArchive.h"
#include "platform/Dialogs.h"
#include "platform/Texts.h"

#include <QCoreApplication>
#include <QLibrary>

namespace {

SyncEntry entry(QString& why)
{
    // Kept for the program's life. A failed search leaves it null, so the next command searches
    // again; the QLibrary going out of scope does not unload the library.
    static SyncEntry loaded = nullptr;
    if (loaded)
        return loaded;
    // Beside the program while it is built, in its library folder once installed.
    for (const QString& dir : {QCoreApplication::applicationDirPath(), QStringLiteral(PRAVENTO_LIB_DIR)}) {
        QLibrary library(dir + QLatin1Char('/') + QLatin1String(SyncLibraryName));
        if (library.load()) {
            loaded = reinterpret_cast<SyncEntry>(library.resolve(SyncEntryName));
            if (loaded)
                return loaded;
        }
        // Only the last folder's error remains when none succeeds.
        why = library.errorString();
    }
    return nullptr;
}

} // namespace

namespace SyncLauncher {

bool run(SyncCommand command, QWidget* parent, CardArchive& archive, Dialogs& dialogs)
{
    QString why;
    const SyncEntry sync = entry(why);
    if (!sync) {
        dialogs.messageBox(
            parent,
            QStringLiteral("La sincronizzazione non è disponibile: la sua libreria non si può caricare (%1).").arg(why),
            MsgStyle::Critical, Texts::ProductTitle);
        return false;
    }
    ArchiveForSync forSync(archive);
    SyncContext context;
    context.parent = parent;
    context.archive = &forSync;
    context.archivePath = archive.fileName();
    context.dialogs = &dialogs;
    return sync(int(command), context);
}

} // namespace SyncLauncher
