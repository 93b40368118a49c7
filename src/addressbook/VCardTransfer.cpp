/*
 * Moves cards between a vCard file and a CardArchive. importCards pulls cards from VCardReader
 * into one archive transaction, and only commits after the whole file was read without error or
 * cancel. exportCards hands SafeRewrite a fill callback that streams every archive card through
 * VCardWriter. Flags captured by that callback tell afterwards why the write stopped. Both report
 * progress in permille, asking the callback only every ProgressEvery cards and once more at 1000.
 * importSummary words an import result in Italian.
 */
#include "addressbook/VCardTransfer.h"

#include "addressbook/CardArchive.h"
#include "addressbook/VCardReader.h"
#include "addressbook/VCardWriter.h"
#include "platform/SafeRewrite.h"

namespace VCardTransfer {

namespace {

// Progress is told at most every this many cards, so that a large file is not slowed by it.
constexpr int ProgressEvery = 256;
// VCardReader::MaxCard in whole megabytes, shifted right by 20 so any fraction of a megabyte is
// dropped. Only the summary text uses it.
constexpr int MaxCardMB = int(VCardReader::MaxCard >> 20);

// For example, 512 done of 2048 gives 250. A total of zero or less gives 0 rather than dividing by
// zero. The clamp keeps the result within 0 to 1000 when more bytes were read than `size` claimed.
int permille(qint64 done, qint64 total)
{
    if (total <= 0)
        return 0;
    return int(std::clamp<qint64>(done * 1000 / total, 0, 1000));
}

} // namespace

ImportResult importCards(QIODevice& in, qint64 size, CardArchive& archive, const Progress& progress)
{
    ImportResult result;
    // The reader gets the archive's field sizes, so values are cut to fit while they are read,
    // before addCard sees them.
    VCardReader reader(&in, archive.fieldSizes());
    if (!reader.open()) {
        result.outcome = reader.error() == VCardReader::Error::ReadError ? ImportResult::ReadError
                                                                         : ImportResult::NotVCard;
        return result;
    }
    // The transaction is opened only once the file is known to be a vCard file, so a wrong file
    // never touches the archive.
    if (!archive.beginChanges()) {
        result.outcome = ImportResult::ArchiveError;
        return result;
    }
    // Rolls back and returns a fresh result whose counts are all zero, so a failed import reports
    // nothing as imported.
    auto fail = [&](ImportResult::Outcome outcome) {
        archive.rollbackChanges();
        ImportResult failed;
        failed.outcome = outcome;
        return failed;
    };

    VCardReader::Card card;
    int seen = 0;
    while (reader.next(card)) {
        if (card.skipped) {
            ++result.skipped;
            if (card.tooLarge)
                ++result.tooLarge;
        } else {
            if (!archive.addCard(card.card))
                return fail(ImportResult::ArchiveError);
            ++result.imported;
            if (card.shortened)
                ++result.shortened;
        }
        // `seen` only advances when a callback is set, because of the short-circuit. With 256, the
        // callback is asked after cards 256, 512 and so on. A false answer rolls back every card
        // added so far.
        if (progress && ++seen % ProgressEvery == 0 && !progress(permille(reader.bytesRead(), size)))
            return fail(ImportResult::Cancelled);
    }
    // next() returns false both at the end of the file and on a read error; error() tells the two
    // apart.
    if (reader.error() != VCardReader::Error::None)
        return fail(ImportResult::ReadError);
    // This final report comes before the commit, so it is still a chance to cancel.
    if (progress && !progress(1000))
        return fail(ImportResult::Cancelled);
    if (!archive.commitChanges())
        return fail(ImportResult::ArchiveError);
    return result;
}

ExportResult exportCards(CardArchive& archive, const QByteArray& path, const Progress& progress)
{
    ExportResult result;
    const qint64 total = archive.cardCount();
    bool cancelled = false;
    bool readFailed = false;
    int written = 0;
    // The int and qint64 arguments are ignored. forEachCard stops at the first callback that
    // returns false, which happens on a failed write or a cancel. `written` is captured by
    // reference so its count outlives the callback.
    const SafeRewrite::Fill fill = [&](int, qint64, const SafeRewrite::Write& write) -> QString {
        bool writeFailed = false;
        const bool read = archive.forEachCard([&](const AddressCard& card) {
            const QByteArray bytes = VCardWriter::card(card);
            if (!write(bytes.constData(), bytes.size())) {
                writeFailed = true;
                return false;
            }
            ++written;
            if (progress && written % ProgressEvery == 0 && !progress(permille(written, total))) {
                cancelled = true;
                return false;
            }
            return true;
        });
        // forEachCard failing with neither a cancel nor a write failure means the archive itself
        // could not be read.
        readFailed = !read && !cancelled && !writeFailed;
        // A failed write is told by the writer; these stop the writing with a word of their own.
        if (cancelled || readFailed)
            return QStringLiteral("-");
        return {};
    };
    const SafeRewrite::Result saved = SafeRewrite::writeWhole(path, fill, &result.file);
    if (!saved.ok) {
        // Without either flag, the failure came from SafeRewrite itself. Only that case copies
        // SafeRewrite's message into the result.
        result.outcome = cancelled    ? ExportResult::Cancelled
                         : readFailed ? ExportResult::ArchiveError
                                      : ExportResult::WriteError;
        if (result.outcome == ExportResult::WriteError)
            result.message = saved.message;
        return result;
    }
    result.written = written;
    // The file is already in place here, so the answer to this last report is ignored and cannot
    // cancel.
    if (progress)
        progress(1000);
    return result;
}

// For example, 12 imported, 0 shortened, 2 skipped and 0 too large give "12 schede importate, 2
// saltate". The skipped part is always present, even as "0 saltate".
QString importSummary(const ImportResult& result)
{
    const QString imported = result.imported == 1 ? QStringLiteral("1 scheda importata")
                                                  : QStringLiteral("%1 schede importate").arg(result.imported);
    const QString shortened = result.shortened == 0   ? QString()
                              : result.shortened == 1 ? QStringLiteral(" (1 accorciata)")
                                                      : QStringLiteral(" (%1 accorciate)").arg(result.shortened);
    const QString skipped = result.skipped == 1 ? QStringLiteral("1 saltata")
                                                : QStringLiteral("%1 saltate").arg(result.skipped);
    const QString tooLarge =
        result.tooLarge == 0 ? QString()
        : result.tooLarge == 1
            ? QStringLiteral(" (1 troppo grande: oltre %1 MB di testo)").arg(MaxCardMB)
            : QStringLiteral(" (%1 troppo grandi: oltre %2 MB di testo)").arg(result.tooLarge).arg(MaxCardMB);
    return imported + shortened + QStringLiteral(", ") + skipped + tooLarge;
}

} // namespace VCardTransfer
