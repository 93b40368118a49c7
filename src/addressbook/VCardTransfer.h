#pragma once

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
    enum Outcome
    {
        Done,
        NotVCard,
        ReadError,
        ArchiveError,
        Cancelled,
    };
    Outcome outcome = Done;
    int imported = 0;  // cards stored (0 unless Done)
    int skipped = 0;   // cards left out
    int shortened = 0; // stored cards with a value cut to its field's size
};

// Reads every card of `in` and adds the usable ones in one transaction: unless the outcome
// is Done, the archive is left as it was. `size` is the file's length, for the progress.
ImportResult importCards(QIODevice& in, qint64 size, CardArchive& archive, const Progress& progress = {});

struct ExportResult
{
    enum Outcome
    {
        Done,
        ArchiveError,
        WriteError,
        Cancelled,
    };
    Outcome outcome = Done;
    int written = 0;
};

// Writes every card to `path` through a temporary file renamed into place: a failed or
// cancelled export leaves an existing file as it was.
ExportResult exportCards(CardArchive& archive, const QString& path, const Progress& progress = {});

// "12 schede importate, 2 saltate", with the shortened cards when there are any.
QString importSummary(const ImportResult& result);

} // namespace VCardTransfer
