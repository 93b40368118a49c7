#include "addressbook/VCardTransfer.h"

#include "addressbook/CardArchive.h"
#include "addressbook/VCardReader.h"
#include "addressbook/VCardWriter.h"

#include <QSaveFile>

namespace VCardTransfer {

namespace {

// Progress is told at most every this many cards, so that a large file is not slowed by it.
constexpr int ProgressEvery = 256;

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
    VCardReader reader(&in, archive.fieldSizes());
    if (!reader.open()) {
        result.outcome = reader.error() == VCardReader::Error::ReadError ? ImportResult::ReadError
                                                                         : ImportResult::NotVCard;
        return result;
    }
    if (!archive.beginChanges()) {
        result.outcome = ImportResult::ArchiveError;
        return result;
    }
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
        } else {
            if (!archive.addCard(card.card))
                return fail(ImportResult::ArchiveError);
            ++result.imported;
            if (card.shortened)
                ++result.shortened;
        }
        if (progress && ++seen % ProgressEvery == 0 && !progress(permille(reader.bytesRead(), size)))
            return fail(ImportResult::Cancelled);
    }
    if (reader.error() != VCardReader::Error::None)
        return fail(ImportResult::ReadError);
    if (progress && !progress(1000))
        return fail(ImportResult::Cancelled);
    if (!archive.commitChanges())
        return fail(ImportResult::ArchiveError);
    return result;
}

ExportResult exportCards(CardArchive& archive, const QString& path, const Progress& progress)
{
    ExportResult result;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.outcome = ExportResult::WriteError;
        return result;
    }
    const qint64 total = archive.cardCount();
    bool cancelled = false;
    bool writeFailed = false;
    const bool read = archive.forEachCard([&](const AddressCard& card) {
        if (file.write(VCardWriter::card(card)) < 0) {
            writeFailed = true;
            return false;
        }
        ++result.written;
        if (progress && result.written % ProgressEvery == 0 && !progress(permille(result.written, total))) {
            cancelled = true;
            return false;
        }
        return true;
    });
    if (cancelled || writeFailed || !read) {
        file.cancelWriting();
        result.outcome = cancelled ? ExportResult::Cancelled
                         : writeFailed ? ExportResult::WriteError
                                       : ExportResult::ArchiveError;
        result.written = 0;
        return result;
    }
    if (!file.commit()) {
        result.outcome = ExportResult::WriteError;
        result.written = 0;
        return result;
    }
    if (progress)
        progress(1000);
    return result;
}

QString importSummary(const ImportResult& result)
{
    const QString imported = result.imported == 1 ? QStringLiteral("1 scheda importata")
                                                  : QStringLiteral("%1 schede importate").arg(result.imported);
    const QString shortened = result.shortened == 0   ? QString()
                              : result.shortened == 1 ? QStringLiteral(" (1 accorciata)")
                                                      : QStringLiteral(" (%1 accorciate)").arg(result.shortened);
    const QString skipped = result.skipped == 1 ? QStringLiteral("1 saltata")
                                                : QStringLiteral("%1 saltate").arg(result.skipped);
    return imported + shortened + QStringLiteral(", ") + skipped;
}

} // namespace VCardTransfer
