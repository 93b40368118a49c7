/*
 * Turns the raw bytes of a vCard value into text. The types set the order of the steps.
 * fromQuotedPrintable undoes =XX escapes on bytes. decode turns those bytes into a QString by
 * picking a converter from the charset name. components then splits that string at unescaped
 * semicolons and resolves its backslash escapes. The two single-byte converters and hexValue are
 * private helpers for these steps.
 */
#include "addressbook/VCardText.h"

#include <QStringDecoder>

namespace VCardText {

namespace {

// The upper half of Windows-1252 that differs from ISO 8859-1 (0x80 to 0x9F); 0 = undefined,
// kept as the C1 control of the same code, as Windows itself does.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Writes one QChar per byte, so the result is as long as the input. Bytes below 0x80 and from 0xA0
// up keep their Latin-1 code point. For example, byte 0x81 has a 0 entry in the table and stays
// U+0081.
QString fromCp1252(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (char b : bytes) {
        const uchar u = uchar(b);
        char16_t c = u;
        if (u >= 0x80 && u <= 0x9F && Cp1252High[u - 0x80])
            c = Cp1252High[u - 0x80];
        *d++ = QChar(c);
    }
    return out;
}

// Starts from the Latin-1 reading and replaces the eight positions where ISO 8859-15 differs.
// Every other byte keeps its Latin-1 code point.
QString fromLatin9(QByteArrayView bytes)
{
    QString out = QString::fromLatin1(bytes);
    for (QChar& c : out) {
        switch (c.unicode()) {
        case 0xA4: c = QChar(0x20AC); break;
        case 0xA6: c = QChar(0x0160); break;
        case 0xA8: c = QChar(0x0161); break;
        case 0xB4: c = QChar(0x017D); break;
        case 0xB8: c = QChar(0x017E); break;
        case 0xBC: c = QChar(0x0152); break;
        case 0xBD: c = QChar(0x0153); break;
        case 0xBE: c = QChar(0x0178); break;
        default: break;
        }
    }
    return out;
}

// Returns -1 for anything that is not a hex digit, so callers test the result with >= 0. Upper and
// lower case digits are both accepted.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

QString decode(QByteArrayView bytes, QByteArray charset)
{
    // Names are compared exactly after upper-casing, so "latin1" matches. A spelling not listed
    // here, such as "ISO_8859-1", falls through to the UTF-8 guess, just as an empty charset does.
    charset = charset.toUpper();
    if (charset == "ISO-8859-1" || charset == "LATIN1" || charset == "ISO8859-1")
        return QString::fromLatin1(bytes);
    if (charset == "WINDOWS-1252" || charset == "CP1252")
        return fromCp1252(bytes);
    if (charset == "ISO-8859-15" || charset == "LATIN9")
        return fromLatin9(bytes);
    // An explicit "UTF-8" also takes this path. Any invalid sequence re-decodes the whole value as
    // Windows-1252, not just the bad bytes. For example, C3 A9 is valid and gives one character,
    // while a lone E9 fails and becomes U+00E9 through fromCp1252.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return fromCp1252(bytes);
}

QByteArray fromQuotedPrintable(QByteArrayView in)
{
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        // "=41" becomes 'A'. An '=' not followed by two hex digits, as in "=4G", is copied as it
        // is. Output is never longer than input, which is why the reserve is sized to the input.
        if (in[i] == '=' && i + 2 < in.size() && hexValue(in[i + 1]) >= 0 && hexValue(in[i + 2]) >= 0) {
            out += char(hexValue(in[i + 1]) * 16 + hexValue(in[i + 2]));
            i += 2;
        } else if (in[i] == '=' && i + 1 == in.size()) {
            // a soft line break left at the very end
        } else {
            out += in[i];
        }
    }
    return out;
}

// For example, "a\;b;c" gives ["a;b", "c"] when structured and ["a;b;c"] when not. A comma,
// escaped or not, never splits. A backslash as the last character is kept.
QStringList components(const QString& text, bool structured)
{
    QStringList out;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar e = text[i + 1];
            if (e == QLatin1Char('n') || e == QLatin1Char('N'))
                current += QLatin1Char('\n');
            else if (e == QLatin1Char('\\') || e == QLatin1Char(';') || e == QLatin1Char(',') || e == QLatin1Char(':'))
                current += e;
            else {
                // Not an escape (older programs wrote backslashes as they were).
                current += c;
                current += e;
            }
            ++i;
        } else if (c == QLatin1Char(';') && structured) {
            out.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // The last component is always appended, even when empty. So n unescaped semicolons give n+1
    // components: "a;" gives ["a", ""], and empty text gives one empty component.
    out.append(current);
    return out;
}

} // namespace VCardText
