#pragma once

#include <QString>

// The telephone box's rules.
namespace Telephone {

// The characters a user may type into the telephone box: digits, "/" and "-". Everything
// else, Backspace too, is refused.
bool keyAllowed(int keyAscii);
// The digits a modem dials, the separators left out.
QString dialDigits(const QString& number);
// The number for a "tel:" link: the digits, after a leading "+" when the number has one.
QString linkNumber(const QString& number);

} // namespace Telephone
