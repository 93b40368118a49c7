#pragma once

#include "addressbook/AddressCard.h"

#include <QByteArray>
#include <QStringDecoder>

class QIODevice;

// Reads the cards of a vCard file (versions 2.1, 3.0 and 4.0) one at a time, so that a file
// of any size is read in bounded memory. Values are fitted to the archive's field sizes.
class VCardReader
{
public:
    enum class Error
    {
        None,
        NotVCard,  // the file does not begin like a vCard file (or is binary)
        ReadError, // the device failed while reading
    };

    struct Card
    {
        AddressCard card;
        bool skipped = false;   // not usable: unterminated, unreadable, or with no name at all
        bool shortened = false; // a value was cut to its field's size
        bool tooLarge = false;  // skipped: what it holds for the archive is above MaxCard
    };

    // A content line longer than this, after unfolding, is not kept.
    static constexpr qsizetype MaxLine = 1 << 20;
    // The most one card may hold in the properties the archive keeps (names, address,
    // numbers, notes...): a card above it is skipped, so that memory and time stay
    // bounded whatever the file. Lines the archive does not keep (a photo) do not count.
    static constexpr qsizetype MaxCard = 4 * MaxLine;

    explicit VCardReader(QIODevice* in, const CardField::Sizes& sizes = CardField::defaultSizes);

    // Checks the beginning of the file; false (with error()) when it is not a vCard file.
    bool open();
    // The next card, skipped ones included; false at the end of the file or on a read error.
    bool next(Card& card);

    Error error() const { return m_error; }
    // Bytes consumed from the device so far.
    qint64 bytesRead() const { return m_bytesRead; }

private:
    struct Line
    {
        QByteArray text;
        bool overlong = false;
    };

    bool fillChunk();
    bool readPhysical();
    bool readLogical(Line& line);

    QIODevice* m_in;
    CardField::Sizes m_sizes;
    Error m_error = Error::None;
    qint64 m_bytesRead = 0;

    QByteArray m_chunk; // bytes read and not yet split into lines (UTF-8)
    qsizetype m_chunkPos = 0;
    bool m_eof = false;
    QStringDecoder m_utf16; // set for files written in UTF-16 with a byte order mark

    QByteArray m_next; // the physical line read ahead, to see whether the following one continues it
    bool m_nextOverlong = false;
    bool m_haveNext = false;

    bool m_version21 = false;  // folding keeps the leading blank in vCard 2.1
    bool m_pendingBegin = false; // a BEGIN:VCARD was read and its card not yet returned
};
