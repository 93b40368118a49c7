#pragma once

#include "addressbook/AddressCard.h"

#include <QByteArray>

// Writes cards as vCard 4.0: UTF-8, CRLF line ends, lines folded at 75 octets.
namespace VCardWriter {

// The whole BEGIN:VCARD ... END:VCARD block of one card.
QByteArray card(const AddressCard& card);

// A text value with ',', ';', '\' and line breaks escaped.
QByteArray escaped(const QString& value);

// One content line (without line end) folded at 75 octets, each piece ending in CRLF.
// A multi-byte UTF-8 character is never split between two pieces.
QByteArray folded(const QByteArray& line);

} // namespace VCardWriter
