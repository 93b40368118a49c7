#include "addressbook/VCardReader.h"

#include "addressbook/Characters.h"
#include "addressbook/VCardProperty.h"
#include "addressbook/VCardText.h"

#include <QIODevice>
#include <QList>

#include <algorithm>
#include <tuple>

namespace {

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
                               || c.category() == QChar::Punctuation_Dash || c.category() == QChar::Punctuation_Open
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
    bool better(const Candidate& o) const { return std::tie(pref, rank, order) < std::tie(o.pref, o.rank, o.order); }
};

// Collects the properties of one card and builds the archive card from them.
class CardBuilder
{
public:
    explicit CardBuilder(const CardField::Sizes& sizes)
        : m_sizes(sizes)
    {
    }

    void add(const VCardProperty& p)
    {
        ++m_order;
        if (p.name == "N")
            setOnce(m_n, VCardText::components(p.text(), true), m_hasN);
        else if (p.name == "FN" && !m_hasFn) {
            m_fn = component(VCardText::components(p.text(), false), 0);
            m_hasFn = true;
        } else if (p.name == "ORG")
            setOnce(m_org, VCardText::components(p.text(), true), m_hasOrg);
        else if (p.name == "ADR")
            offer(m_adr, {0, p.pref, m_order, {}, VCardText::components(p.text(), true)});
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
        out.nameless = !m_unreadable && c[Cognome].isEmpty() && c[Nome].isEmpty() && c[Societa].isEmpty();
        out.skipped = m_unreadable || out.nameless;
        if (m_unreadable)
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

    QString single(const VCardProperty& p) const
    {
        QString v = component(VCardText::components(p.text(), false), 0);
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

    void addTelephone(const VCardProperty& p)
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
    static const QList<QByteArray> used = {"N", "FN", "ORG", "ADR", "TEL", "EMAIL", "NOTE"};
    return used.contains(VCardProperty::nameOf(line));
}

} // namespace

VCardReader::VCardReader(QIODevice* in, const CardField::Sizes& sizes)
    : m_lines(in)
    , m_sizes(sizes)
{
}

bool VCardReader::readLine(VCardLineReader::Line& line)
{
    if (m_lines.next(line))
        return true;
    if (m_lines.error() == VCardLineReader::Error::ReadError)
        m_error = Error::ReadError;
    return false;
}

bool VCardReader::open()
{
    if (!m_lines.open()) {
        m_error = m_lines.error() == VCardLineReader::Error::ReadError ? Error::ReadError : Error::NotVCard;
        return false;
    }
    VCardLineReader::Line line;
    while (readLine(line)) {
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
    VCardLineReader::Line line;
    while (!m_pendingBegin) {
        if (!readLine(line))
            return false;
        // Lines between cards are ignored.
        m_pendingBegin = !line.overlong && isLine(line.text, "BEGIN:VCARD");
    }
    m_pendingBegin = false;
    m_lines.setVersion21(false);

    CardBuilder builder(m_sizes);
    qsizetype held = 0; // bytes of the properties the archive keeps
    bool tooLarge = false;
    for (;;) {
        if (!readLine(line)) {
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
        VCardProperty p;
        if (!VCardProperty::parse(line.text, p))
            continue;
        if (p.name == "VERSION")
            m_lines.setVersion21(p.value.trimmed() == "2.1");
        else
            builder.add(p);
    }
    card = builder.build();
    card.tooLarge = tooLarge;
    return true;
}
