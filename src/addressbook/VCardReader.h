#pragma once

#include "addressbook/AddressCard.h"
#include "addressbook/VCardLineReader.h"

class QIODevice;

// Reads the cards of a vCard file (versions 2.1, 3.0 and 4.0) one at a time, so that a file
// of any size is read in bounded memory, and maps each to the archive's card: which property
// fills which field, and values fitted to the archive's field sizes. The lines and properties
// themselves are read by VCardLineReader and VCardProperty.
class VCardReader
{
public:
    enum class Error {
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
        bool nameless = false;  // skipped for having no name alone: the rest of `card` was read
    };

    // A content line longer than this, after unfolding, is not kept.
    static constexpr qsizetype MaxLine = VCardLineReader::MaxLine;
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
    qint64 bytesRead() const { return m_lines.bytesRead(); }

private:
    bool readLine(VCardLineReader::Line& line);

    VCardLineReader m_lines;
    CardField::Sizes m_sizes;
    Error m_error = Error::None;
    bool m_pendingBegin = false; // a BEGIN:VCARD was read and its card not yet returned
};
