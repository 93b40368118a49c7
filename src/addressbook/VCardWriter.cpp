#include "addressbook/VCardWriter.h"

namespace VCardWriter {

namespace {
constexpr qsizetype MaxLineOctets = 75;
}

QByteArray escaped(const QString& value)
{
    QByteArray out;
    const QByteArray utf8 = value.toUtf8();
    out.reserve(utf8.size() + 8);
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        switch (c) {
        case '\\': out += "\\\\"; break;
        case ',': out += "\\,"; break;
        case ';': out += "\\;"; break;
        case '\r':
            // CR LF and a lone CR are one line break, like LF.
            if (i + 1 < utf8.size() && utf8[i + 1] == '\n')
                ++i;
            out += "\\n";
            break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
    return out;
}

QByteArray folded(const QByteArray& line)
{
    QByteArray out;
    out.reserve(line.size() + line.size() / 36 + 2);
    qsizetype pos = 0;
    bool first = true;
    do {
        // A continuation line starts with one space, which counts in its 75 octets.
        const qsizetype room = first ? MaxLineOctets : MaxLineOctets - 1;
        qsizetype end = std::min(pos + room, line.size());
        // Never start the next piece with a UTF-8 continuation byte (10xxxxxx).
        while (end < line.size() && end > pos + 1 && (uchar(line[end]) & 0xC0) == 0x80)
            --end;
        if (!first)
            out += ' ';
        out.append(line.constData() + pos, end - pos);
        out += "\r\n";
        pos = end;
        first = false;
    } while (pos < line.size());
    return out;
}

QByteArray card(const AddressCard& c)
{
    using namespace CardField;
    auto has = [&](int f) { return !c[f].isEmpty(); };

    QByteArray out = "BEGIN:VCARD\r\nVERSION:4.0\r\n";
    out += folded("N:" + escaped(c[Cognome]) + ';' + escaped(c[Nome]) + ";;;");

    // FN is required; a card without a person's name is known by its company.
    QString fullName = (c[Nome] + QLatin1Char(' ') + c[Cognome]).trimmed();
    if (fullName.isEmpty())
        fullName = c[Societa];
    out += folded("FN:" + escaped(fullName));

    if (has(Societa))
        out += folded("ORG:" + escaped(c[Societa]));
    if (has(Indirizzo) || has(CodPostale) || has(Citta) || has(Nazione)) {
        // post office box; extended address; street; locality; region; postal code; country
        out += folded("ADR:;;" + escaped(c[Indirizzo]) + ';' + escaped(c[Citta]) + ";;" + escaped(c[CodPostale]) + ';'
                      + escaped(c[Nazione]));
    }
    if (has(Telefono))
        out += folded("TEL;TYPE=voice:" + escaped(c[Telefono]));
    if (has(Fax))
        out += folded("TEL;TYPE=fax:" + escaped(c[Fax]));
    if (has(EMail))
        out += folded("EMAIL:" + escaped(c[EMail]));
    if (has(Commenti))
        out += folded("NOTE:" + escaped(c[Commenti]));
    out += "END:VCARD\r\n";
    return out;
}

} // namespace VCardWriter
