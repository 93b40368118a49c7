/*
 * Keys, dial strings and tel: link numbers all rest on the ASCII digits 0 to 9 alone.
 */
#include "addressbook/Telephone.h"

namespace Telephone {

bool keyAllowed(int keyAscii)
{
    return (keyAscii >= '0' && keyAscii <= '9') || keyAscii == '/' || keyAscii == '-';
}

QString dialDigits(const QString& number)
{
    QString digits;
    for (QChar c : number)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    return digits;
}

QString linkNumber(const QString& number)
{
    const QString digits = dialDigits(number);
    if (digits.isEmpty())
        return digits;
    // Example: " +39 02/1" gives "+39021", while a "+" with no digits gives an empty string.
    return number.trimmed().startsWith(QLatin1Char('+')) ? QLatin1Char('+') + digits : digits;
}

} // namespace Telephone
