#include "addressbook/VCardReader.h"

#include "addressbook/Characters.h"

#include <QIODevice>
#include <QList>

#include <algorithm>
#include <cstring>
#include <tuple>

namespace {

constexpr qint64 ChunkSize = 64 * 1024;

// The upper half of Windows-1252 that differs from ISO 8859-1 (0x80 to 0x9F); 0 = undefined,
// kept as the C1 control of the same code, as Windows itself does.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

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

// Bytes in the named character set; without one (or with one we do not know), UTF-8 when the
// bytes are valid UTF-8, otherwise Windows-1252, which is what older mail programs wrote.
QString decodeText(QByteArrayView bytes, QByteArray charset)
{
    charset = charset.toUpper();
    if (charset == "ISO-8859-1" || charset == "LATIN1" || charset == "ISO8859-1")
        return QString::fromLatin1(bytes);
    if (charset == "WINDOWS-1252" || charset == "CP1252")
        return fromCp1252(bytes);
    if (charset == "ISO-8859-15" || charset == "LATIN9")
        return fromLatin9(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return fromCp1252(bytes);
}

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

QByteArray fromQuotedPrintable(QByteArrayView in)
{
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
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

struct Property
{
    QByteArray name;          // upper case, group removed
    QList<QByteArray> types;  // upper case TYPE values, bare vCard 2.1 parameters included
    QByteArray encoding;      // upper case
    QByteArray charset;
    int pref = 101;           // lower is preferred; 101 = not marked
    bool uri = false;         // VALUE=uri
    QByteArray value;         // raw bytes after the colon
};

QList<QByteArray> splitParameters(QByteArrayView header)
{
    QList<QByteArray> parts;
    QByteArray current;
    bool quoted = false;
    for (char c : header) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ';' && !quoted) {
            parts.append(current);
            current.clear();
        } else
            current += c;
    }
    parts.append(current);
    return parts;
}

bool parseProperty(const QByteArray& line, Property& p)
{
    // The header ends at the first colon outside double quotes.
    qsizetype colon = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon < 0)
        return false;
    const QList<QByteArray> parts = splitParameters(QByteArrayView(line).first(colon));
    p.name = parts.first().trimmed().toUpper();
    if (const qsizetype dot = p.name.lastIndexOf('.'); dot >= 0)
        p.name = p.name.mid(dot + 1); // "item1.TEL" is a TEL in group item1
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray& param = parts[i];
        const qsizetype eq = param.indexOf('=');
        const QByteArray key = (eq < 0 ? param : param.left(eq)).trimmed().toUpper();
        const QByteArray value = eq < 0 ? QByteArray() : param.mid(eq + 1).trimmed();
        if (eq < 0) {
            // vCard 2.1 allows a parameter's value alone: TEL;WORK;VOICE or NOTE;QUOTED-PRINTABLE.
            if (key == "QUOTED-PRINTABLE" || key == "BASE64" || key == "8BIT" || key == "7BIT")
                p.encoding = key;
            else if (key == "PREF")
                p.pref = std::min(p.pref, 1);
            else
                p.types.append(key);
        } else if (key == "TYPE") {
            for (const QByteArray& t : value.toUpper().split(',')) {
                const QByteArray type = t.trimmed();
                if (type == "PREF")
                    p.pref = std::min(p.pref, 1);
                else if (!type.isEmpty())
                    p.types.append(type);
            }
        } else if (key == "ENCODING") {
            p.encoding = value.toUpper();
        } else if (key == "CHARSET") {
            p.charset = value;
        } else if (key == "PREF") {
            bool ok = false;
            const int n = value.toInt(&ok);
            if (ok)
                p.pref = std::min(p.pref, std::clamp(n, 1, 100));
        } else if (key == "VALUE") {
            p.uri = value.toUpper() == "URI";
        }
    }
    p.value = line.mid(colon + 1);
    return true;
}

QString propertyText(const Property& p)
{
    QByteArray bytes = p.value;
    if (p.encoding == "QUOTED-PRINTABLE")
        bytes = fromQuotedPrintable(bytes);
    else if (p.encoding == "B" || p.encoding == "BASE64")
        bytes = QByteArray::fromBase64(bytes.trimmed());
    return decodeText(bytes, p.charset);
}

// Splits a structured value at the semicolons that are not escaped and resolves the escapes
// of each component.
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
            else if (e == QLatin1Char('\\') || e == QLatin1Char(';') || e == QLatin1Char(',')
                     || e == QLatin1Char(':'))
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
    out.append(current);
    return out;
}

QString component(const QStringList& list, int i)
{
    return i < list.size() ? list[i] : QString();
}

// Line breaks become LF; other control characters, which no field can show, are dropped.
QString cleaned(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            out += QLatin1Char('\n');
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\t') || c.unicode() >= 0x20) {
            if (c.unicode() != 0x7F)
                out += c;
        }
    }
    return out.normalized(QString::NormalizationForm_C);
}

// A one-line field shows line breaks as ", " and tabs as blanks.
QString oneLine(QString text)
{
    if (text.contains(QLatin1Char('\n'))) {
        QStringList lines = text.split(QLatin1Char('\n'));
        for (QString& l : lines)
            l = l.trimmed();
        lines.removeAll(QString());
        text = lines.join(QStringLiteral(", "));
    }
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text;
}

// Cuts a value to at most `size` characters, counted as the card's boxes count them, so that
// neither a surrogate pair nor a letter with its accents is split.
bool fitTo(QString& value, int size)
{
    if (size <= 0 || value.size() <= size)
        return false;
    const qsizetype keep = Characters::prefixLength(value, size);
    if (keep >= value.size())
        return false;
    value.truncate(keep);
    return true;
}

// A value cut short does not end in what only separated it from the part cut away:
// "Corso Vittorio Emanuele II, " keeps "Corso Vittorio Emanuele II".
void dropTrailingSeparators(QString& value)
{
    qsizetype end = value.size();
    while (end > 0) {
        const QChar c = value.at(end - 1);
        const bool separator = c.isSpace() || c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char(':')
                               || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('&')
                               || c.category() == QChar::Punctuation_Dash
                               || c.category() == QChar::Punctuation_Open
                               || c.category() == QChar::Punctuation_InitialQuote;
        if (!separator)
            break;
        --end;
    }
    value.truncate(end);
}

struct Candidate
{
    int rank = 0;
    int pref = 101;
    qsizetype order = 0;
    QString value;
    QStringList parts;
    // The value the card marks as preferred wins; among equals, the better kind, then the first.
    bool better(const Candidate& o) const
    {
        return std::tie(pref, rank, order) < std::tie(o.pref, o.rank, o.order);
    }
};

// Collects the properties of one card and builds the archive card from them.
class CardBuilder
{
public:
    explicit CardBuilder(const CardField::Sizes& sizes)
        : m_sizes(sizes)
    {
    }

    void add(const Property& p)
    {
        ++m_order;
        if (p.name == "N")
            setOnce(m_n, components(propertyText(p), true), m_hasN);
        else if (p.name == "FN" && !m_hasFn) {
            m_fn = component(components(propertyText(p), false), 0);
            m_hasFn = true;
        } else if (p.name == "ORG")
            setOnce(m_org, components(propertyText(p), true), m_hasOrg);
        else if (p.name == "ADR")
            offer(m_adr, {0, p.pref, m_order, {}, components(propertyText(p), true)});
        else if (p.name == "EMAIL")
            offer(m_email, {0, p.pref, m_order, single(p), {}});
        else if (p.name == "NOTE") {
            // Appended in place: a card of many notes costs time in proportion to its size.
            if (!m_note.isEmpty())
                m_note += QLatin1Char('\n');
            m_note += single(p);
        } else if (p.name == "TEL")
            addTelephone(p);
    }

    VCardReader::Card build() const
    {
        using namespace CardField;
        VCardReader::Card out;
        AddressCard& c = out.card;
        if (m_hasN) {
            c[Cognome] = component(m_n, 0);
            // given name and additional names together
            c[Nome] = component(m_n, 1);
            if (!component(m_n, 2).isEmpty())
                c[Nome] = (c[Nome] + QLatin1Char(' ') + component(m_n, 2)).trimmed();
        }
        const QString company = component(m_org, 0);
        c[Societa] = company;
        if (c[Cognome].isEmpty() && c[Nome].isEmpty()) {
            // No N (or an empty one): the formatted name, "Mario Rossi", gives name and surname,
            // unless it is only the company's name.
            const QString fn = m_fn.trimmed();
            if (!fn.isEmpty() && fn.compare(company.trimmed(), Qt::CaseInsensitive) != 0) {
                const qsizetype space = fn.lastIndexOf(QLatin1Char(' '));
                if (space < 0)
                    c[Cognome] = fn;
                else {
                    c[Nome] = fn.left(space).trimmed();
                    c[Cognome] = fn.mid(space + 1);
                }
            }
        }
        if (m_adr.order) {
            const QStringList& a = m_adr.parts;
            // street, or the post office box when there is no street
            c[Indirizzo] = component(a, 2).isEmpty() ? component(a, 0) : component(a, 2);
            c[Citta] = component(a, 3);
            c[CodPostale] = component(a, 5);
            c[Nazione] = component(a, 6);
        }
        c[Telefono] = m_voice.value;
        c[Fax] = m_fax.value;
        c[EMail] = m_email.value;
        c[Commenti] = m_note;

        for (int f = 0; f < Count; ++f) {
            c[f] = cleaned(c[f]);
            if (f != Commenti)
                c[f] = oneLine(c[f]);
            if (fitTo(c[f], m_sizes[f])) {
                out.shortened = true;
                dropTrailingSeparators(c[f]);
            }
        }
        out.skipped = m_unreadable || (c[Cognome].isEmpty() && c[Nome].isEmpty() && c[Societa].isEmpty());
        if (out.skipped)
            out.shortened = false;
        return out;
    }

    // A property we use was too long to read: the card would be incomplete.
    void setUnreadable() { m_unreadable = true; }

private:
    static void setOnce(QStringList& target, const QStringList& value, bool& done)
    {
        if (!done) {
            target = value;
            done = true;
        }
    }

    QString single(const Property& p) const
    {
        QString v = component(components(propertyText(p), false), 0);
        if (p.name == "TEL" && v.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
            v = v.mid(4);
        else if (p.name == "EMAIL" && v.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
            v = v.mid(7);
        return v;
    }

    static void offer(Candidate& best, const Candidate& c)
    {
        if (!best.order || c.better(best))
            best = c;
    }

    void addTelephone(const Property& p)
    {
        auto has = [&](const char* t) { return p.types.contains(QByteArray(t)); };
        const QString value = single(p);
        if (value.trimmed().isEmpty())
            return;
        if (has("FAX")) {
            offer(m_fax, {0, p.pref, m_order, value, {}});
            return;
        }
        // For the telephone box: a voice number first, then a mobile, then any other.
        int rank = 0;
        if (has("CELL"))
            rank = 1;
        else if (has("VOICE"))
            rank = 0;
        else if (has("PAGER") || has("VIDEO") || has("TEXT") || has("TEXTPHONE") || has("MODEM") || has("BBS")
                 || has("MSG"))
            rank = 2;
        offer(m_voice, {rank, p.pref, m_order, value, {}});
    }

    const CardField::Sizes& m_sizes;
    qsizetype m_order = 0;
    QStringList m_n, m_org;
    bool m_hasN = false, m_hasOrg = false, m_hasFn = false;
    QString m_fn, m_note;
    Candidate m_adr, m_email, m_voice, m_fax;
    bool m_unreadable = false;
};

bool isLine(const QByteArray& line, const char* what)
{
    return line.trimmed().compare(what, Qt::CaseInsensitive) == 0;
}

// The properties whose loss leaves the card incomplete.
bool isUsedProperty(const QByteArray& line)
{
    qsizetype end = 0;
    while (end < line.size() && end < 256 && line[end] != ';' && line[end] != ':')
        ++end;
    QByteArray name = line.left(end).trimmed().toUpper();
    if (const qsizetype dot = name.lastIndexOf('.'); dot >= 0)
        name = name.mid(dot + 1);
    static const QList<QByteArray> used = {"N", "FN", "ORG", "ADR", "TEL", "EMAIL", "NOTE"};
    return used.contains(name);
}

bool isQuotedPrintableHeader(const QByteArray& line)
{
    const qsizetype colon = line.indexOf(':');
    return colon > 0 && QByteArrayView(line).first(colon).toByteArray().toUpper().contains("QUOTED-PRINTABLE");
}

} // namespace

VCardReader::VCardReader(QIODevice* in, const CardField::Sizes& sizes)
    : m_in(in)
    , m_sizes(sizes)
{
}

bool VCardReader::fillChunk()
{
    if (m_eof)
        return false;
    if (m_chunkPos > 0) {
        m_chunk.remove(0, m_chunkPos);
        m_chunkPos = 0;
    }
    QByteArray raw(ChunkSize, Qt::Uninitialized);
    const qint64 n = m_in->read(raw.data(), raw.size());
    if (n < 0) {
        m_error = Error::ReadError;
        m_eof = true;
        return false;
    }
    if (n == 0) {
        m_eof = true;
        return false;
    }
    m_bytesRead += n;
    raw.truncate(n);
    if (m_utf16.isValid())
        m_chunk += QString(m_utf16(raw)).toUtf8();
    else
        m_chunk += raw;
    return true;
}

// Reads the next physical line into m_next, without its line end; a line longer than MaxLine
// keeps its first MaxLine bytes and is marked overlong.
bool VCardReader::readPhysical()
{
    m_next.clear();
    m_nextOverlong = false;
    bool any = false;
    for (;;) {
        if (m_chunkPos >= m_chunk.size() && !fillChunk())
            break;
        any = true;
        const char* start = m_chunk.constData() + m_chunkPos;
        const qsizetype avail = m_chunk.size() - m_chunkPos;
        const char* nl = static_cast<const char*>(std::memchr(start, '\n', size_t(avail)));
        const qsizetype take = nl ? nl - start : avail;
        const qsizetype room = MaxLine - m_next.size();
        if (take > room)
            m_nextOverlong = true;
        m_next.append(start, std::min(take, std::max<qsizetype>(room, 0)));
        m_chunkPos += take;
        if (nl) {
            ++m_chunkPos;
            break;
        }
    }
    if (m_error != Error::None)
        return false;
    if (m_next.endsWith('\r'))
        m_next.chop(1);
    m_haveNext = any;
    return any;
}

bool VCardReader::readLogical(Line& line)
{
    if (!m_haveNext && !readPhysical())
        return false;
    line.text = m_next;
    line.overlong = m_nextOverlong;
    m_haveNext = false;
    const bool qp = isQuotedPrintableHeader(line.text);

    auto append = [&](QByteArrayView more) {
        if (line.text.size() + more.size() > MaxLine)
            line.overlong = true;
        else
            line.text.append(more);
    };
    while (readPhysical()) {
        if (qp && line.text.endsWith('=')) {
            // quoted-printable soft line break: the value goes on in the next line
            line.text.chop(1);
            append(m_next);
        } else if (!m_next.isEmpty() && (m_next[0] == ' ' || m_next[0] == '\t')) {
            // folded line; vCard 2.1 folds at blanks that belong to the value
            append(QByteArrayView(m_next).sliced(m_version21 ? 0 : 1));
        } else {
            break;
        }
        line.overlong = line.overlong || m_nextOverlong;
        m_haveNext = false;
    }
    return m_error == Error::None;
}

bool VCardReader::open()
{
    fillChunk();
    if (m_error != Error::None)
        return false;
    // A byte order mark: UTF-8 is skipped, UTF-16 is read through a decoder.
    if (m_chunk.startsWith("\xEF\xBB\xBF")) {
        m_chunkPos = 3;
    } else if (m_chunk.startsWith("\xFF\xFE") || m_chunk.startsWith("\xFE\xFF")) {
        m_utf16 = QStringDecoder(m_chunk.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        const QByteArray raw = m_chunk.mid(2);
        m_chunk = QString(m_utf16(raw)).toUtf8();
    }
    // A text file has no NUL bytes; a binary file is not read any further.
    if (m_chunk.indexOf('\0', m_chunkPos) >= 0) {
        m_error = Error::NotVCard;
        return false;
    }
    Line line;
    while (readLogical(line)) {
        if (line.text.trimmed().isEmpty())
            continue;
        if (!line.overlong && isLine(line.text, "BEGIN:VCARD")) {
            m_pendingBegin = true;
            return true;
        }
        break;
    }
    if (m_error == Error::None)
        m_error = Error::NotVCard;
    return false;
}

bool VCardReader::next(Card& card)
{
    Line line;
    while (!m_pendingBegin) {
        if (!readLogical(line))
            return false;
        // Lines between cards are ignored.
        m_pendingBegin = !line.overlong && isLine(line.text, "BEGIN:VCARD");
    }
    m_pendingBegin = false;
    m_version21 = false;

    CardBuilder builder(m_sizes);
    qsizetype held = 0; // bytes of the properties the archive keeps
    bool tooLarge = false;
    for (;;) {
        if (!readLogical(line)) {
            if (m_error != Error::None)
                return false;
            card = Card(); // the file ends inside the card
            card.skipped = true;
            return true;
        }
        if (line.overlong || tooLarge) {
            if (isUsedProperty(line.text)) {
                builder.setUnreadable();
                tooLarge = true;
            }
            if (!isLine(line.text, "END:VCARD") && !isLine(line.text, "BEGIN:VCARD"))
                continue;
        } else if (isUsedProperty(line.text)) {
            held += line.text.size();
            if (held > MaxCard) {
                // Read on to the card's end without keeping anything more of it.
                builder.setUnreadable();
                tooLarge = true;
                continue;
            }
        }
        if (isLine(line.text, "END:VCARD"))
            break;
        if (isLine(line.text, "BEGIN:VCARD")) {
            // The card has no END: it is skipped and the new one is read next.
            m_pendingBegin = true;
            card = Card();
            card.skipped = true;
            card.tooLarge = tooLarge;
            return true;
        }
        Property p;
        if (!parseProperty(line.text, p))
            continue;
        if (p.name == "VERSION")
            m_version21 = p.value.trimmed() == "2.1";
        else
            builder.add(p);
    }
    card = builder.build();
    card.tooLarge = tooLarge;
    return true;
}
