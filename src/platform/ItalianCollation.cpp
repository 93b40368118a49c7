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

// The Latin letters up to the end of Latin Extended-B, folded once.
const std::array<Weight, 0x250>& latinTable()
{
    static const std::array<Weight, 0x250> table = [] {
        std::array<Weight, 0x250> t{};
        for (char32_t c = 0; c < 0x250; ++c) {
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
    return {QChar::toCaseFolded(c), false};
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
};

template <typename Reader>
int compareWith(Reader a, Reader b)
{
    int accentOrder = 0; // the first accent difference decides between equal letters
    while (!a.atEnd() && !b.atEnd()) {
        const char32_t ca = a.next();
        const char32_t cb = b.next();
        if (ca == cb)
            continue;
        const Weight wa = weigh(ca);
        const Weight wb = weigh(cb);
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

} // namespace

namespace ItalianCollation {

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
