#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>

class CardArchive;
class QIODevice;

// Import of a vCard file into the archive, and export of the whole archive to one.
namespace VCardTransfer {

// Told how far the work has gone (0 to 1000); returns false when the user cancels.
using Progress = std::function<bool(int permille)>;

struct ImportResult
{
    enum Outcome {
        Done,
        NotVCard,
        ReadError,
        ArchiveError,
        Cancelled,
    };
    Outcome outcome = Done;
    int imported = 0;  // cards stored (0 unless Done)
    int skipped = 0;   // cards left out
    int tooLarge = 0;  // of the skipped, those above what one card may hold
    int shortened = 0; // stored cards with a value cut to its field's size
};

// Reads every card of `in` and adds the usable ones in one transaction: unless the outcome
// is Done, the archive is left as it was. `size` is the file's length, for the progress.
ImportResult importCards(QIODevice& in, qint64 size, CardArchive& archive, const Progress& progress = {});

struct ExportResult
{
    enum Outcome {
        Done,
        ArchiveError,
        WriteError,
        Cancelled,
    };
    Outcome outcome = Done;
    int written = 0;
    QString message; // why writing failed, naming the file, in Italian
    QByteArray file; // the file written: the one a chosen symbolic link names
};

// Writes every card to the regular file at `path` (the file system's own bytes): a new
// one, or an existing one kept with its identity (its links, owner, group, mode, ACL and
// attributes; see SafeRewrite). A symbolic link is followed to its file; a folder, FIFO,
// device or socket is refused. A failed or cancelled export leaves the file as it was.
ExportResult exportCards(CardArchive& archive, const QByteArray& path, const Progress& progress = {});
inline ExportResult exportCards(CardArchive& archive, const QString& path, const Progress& progress = {})
{
    return exportCards(archive, QFile::encodeName(path), progress);
}

// "12 schede importate, 2 saltate", with the shortened cards when there are any.
QString importSummary(const ImportResult& result);

} // namespace VCardTransfer
