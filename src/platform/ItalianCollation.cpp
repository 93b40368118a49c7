#include "platform/ItalianCollation.h"

#include <QChar>
#include <QString>

#include <array>

namespace {

// What a character weighs: its plain letter in lower case first, whether it carried an
// accent second. Case alone never separates two texts.
struct Weight
{
    char32_t base;
    bool accent;
};

// Characters an Italian text holds in more than one form, as phones, word processors and
// exchange files write them: typographic apostrophes and quotes, no-break and thin spaces,
// hyphens and dashes. Each weighs as its plain keyboard form, so "D’Angelo" is "D'Angelo".
char32_t plainForm(char32_t c)
{
    switch (c) {
    case 0x0060: // grave accent typed for an apostrophe
    case 0x00B4: // acute accent typed for an apostrophe
    case 0x02BC: // modifier letter apostrophe
    case 0x2018:
    case 0x2019:
    case 0x201B:
    case 0x2032: // prime
        return U'\'';
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x2033: // double prime
        return U'"';
    case 0x00A0: // no-break space
    case 0x2002:
    case 0x2003:
    case 0x2004:
    case 0x2005:
    case 0x2006:
    case 0x2007:
    case 0x2008:
    case 0x2009:
    case 0x200A:
    case 0x202F: // narrow no-break space
    case 0x205F:
    case 0x3000: return U' ';
    case 0x2010: // hyphen
    case 0x2011: // non-breaking hyphen
    case 0x2012:
    case 0x2013: // en dash
    case 0x2212: // minus sign
        return U'-';
    default: return c;
    }
}

// The Latin letters up to the end of Latin Extended-B, folded once.
const std::array<Weight, 0x250>& latinTable()
{
    static const std::array<Weight, 0x250> table = [] {
        std::array<Weight, 0x250> t{};
        for (char32_t c = 0; c < 0x250; ++c) {
            if (const char32_t plain = plainForm(c); plain != c) {
                t[c] = {plain, false};
                continue;
            }
            if (c < 0x80) {
                t[c] = {(c >= 'A' && c <= 'Z') ? c + 32 : c, false};
                continue;
            }
            const QString decomposed = QChar::decomposition(c);
            if (!decomposed.isEmpty() && decomposed.at(0).isLetter())
                t[c] = {QChar::toCaseFolded(decomposed.at(0).unicode()), true};
            else if (c == 0xDF) // sharp s: an "s" with something more
                t[c] = {U's', true};
            else
                t[c] = {QChar::toCaseFolded(c), false};
        }
        return t;
    }();
    return table;
}

inline Weight weigh(char32_t c)
{
    if (c < 0x250)
        return latinTable()[c];
    return {QChar::toCaseFolded(plainForm(c)), false};
}

// Combining accents (U+0300 to U+036F) written after their letter, "e" + U+0300 for "è".
inline bool isCombiningAccent(char32_t c)
{
    return c >= 0x300 && c <= 0x36F;
}

// Reads one code point; a byte that does not start a valid sequence stands for itself.
struct Utf8Reader
{
    const unsigned char* p;
    const unsigned char* end;
    bool atEnd() const { return p >= end; }
    char32_t next()
    {
        const unsigned char b = *p++;
        if (b < 0x80)
            return b;
        int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        if (more == 0 || end - p < more)
            return b;
        char32_t c = b & (0x3F >> more);
        for (int i = 0; i < more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return b;
            c = (c << 6) | (p[i] & 0x3F);
        }
        p += more;
        return c;
    }
    // U+0300 to U+036F are CC 80 to CD AF.
    bool atCombiningAccent() const { return p < end && (*p == 0xCC || (*p == 0xCD && end - p > 1 && p[1] <= 0xAF)); }
    void skipCombiningAccents()
    {
        while (atCombiningAccent())
            p += 2;
    }
};

struct Utf16Reader
{
    const QChar* p;
    const QChar* end;
    bool atEnd() const { return p >= end; }
    char32_t next()
    {
        const char16_t u = (p++)->unicode();
        if (QChar::isHighSurrogate(u) && p < end && p->isLowSurrogate())
            return QChar::surrogateToUcs4(u, (p++)->unicode());
        return u;
    }
    bool atCombiningAccent() const { return p < end && isCombiningAccent(p->unicode()); }
    void skipCombiningAccents()
    {
        while (atCombiningAccent())
            ++p;
    }
};

template <typename Reader> int compareWith(Reader a, Reader b)
{
    int accentOrder = 0; // the first accent difference decides between equal letters
    while (!a.atEnd() && !b.atEnd()) {
        const char32_t ca = a.next();
        const char32_t cb = b.next();
        const bool marksA = a.atCombiningAccent();
        const bool marksB = b.atCombiningAccent();
        if (ca == cb && !marksA && !marksB)
            continue;
        Weight wa = weigh(ca);
        Weight wb = weigh(cb);
        // A letter followed by combining accents weighs as the accented letter.
        if (marksA) {
            a.skipCombiningAccents();
            wa.accent = true;
        }
        if (marksB) {
            b.skipCombiningAccents();
            wb.accent = true;
        }
        if (wa.base != wb.base)
            return wa.base < wb.base ? -1 : 1;
        if (accentOrder == 0 && wa.accent != wb.accent)
            accentOrder = wa.accent ? 1 : -1;
    }
    if (!a.atEnd())
        return 1;
    if (!b.atEnd())
        return -1;
    return accentOrder;
}

void appendUtf8(char32_t c, std::string& out)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace

namespace ItalianCollation {

void appendSortKey(const char* utf8, int length, std::string& key)
{
    const auto* u = reinterpret_cast<const unsigned char*>(utf8);
    Utf8Reader r{u, u + length};
    thread_local std::string accents;
    accents.clear();
    bool accented = false;
    while (!r.atEnd()) {
        Weight w = weigh(r.next());
        if (r.atCombiningAccent()) {
            r.skipCombiningAccents();
            w.accent = true;
        }
        // Bytes 0 and 1 are written as 1 1 and 1 2, so that the zero byte before the
        // accents ends the letters whatever the text holds.
        if (w.base < 2) {
            key += '\x01';
            key += char(w.base + 1);
        } else {
            appendUtf8(w.base, key);
        }
        accents += w.accent ? '\x02' : '\x01';
        accented = accented || w.accent;
    }
    // Without any accent the flags are left out: the shorter key sorts first, as the plain
    // text sorts before its accented twin.
    if (accented) {
        key += '\0';
        key += accents;
    }
}

int compare(QStringView a, QStringView b)
{
    return compareWith(Utf16Reader{a.data(), a.data() + a.size()}, Utf16Reader{b.data(), b.data() + b.size()});
}

int compareUtf8(const char* a, int lengthA, const char* b, int lengthB)
{
    const auto* ua = reinterpret_cast<const unsigned char*>(a);
    const auto* ub = reinterpret_cast<const unsigned char*>(b);
    return compareWith(Utf8Reader{ua, ua + lengthA}, Utf8Reader{ub, ub + lengthB});
}

} // namespace ItalianCollation
