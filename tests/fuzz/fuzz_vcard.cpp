// Any bytes given to the vCard reader as a file: it ends, reads no more than there is, and
// what it returns stays within the archive's limits.
#include "addressbook/VCardReader.h"

#include <QBuffer>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    VCardReader reader(&in);
    if (!reader.open())
        return 0;
    VCardReader::Card card;
    while (reader.next(card)) {
        if (reader.bytesRead() > qint64(size))
            std::abort();
        qsizetype held = 0;
        for (const QString& value : card.card.field)
            held += value.size();
        // A card kept for the archive holds no more than one card may.
        if (!card.skipped && held > VCardReader::MaxCard)
            std::abort();
    }
    return 0;
}
