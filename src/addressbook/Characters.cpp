#include "addressbook/Characters.h"

#include <QTextBoundaryFinder>

namespace {

// Below U+0300 every UTF-16 unit is a character of its own, but for CR LF, which is one.
bool oneUnitEach(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x300 || c.unicode() == u'\r')
            return false;
    return true;
}

} // namespace

namespace Characters {

qsizetype count(const QString& text)
{
    if (oneUnitEach(text))
        return text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype n = 0;
    while (finder.toNextBoundary() > 0)
        ++n;
    return n;
}

qsizetype prefixLength(const QString& text, qsizetype characters)
{
    if (characters <= 0)
        return 0;
    if (oneUnitEach(text))
        return std::min(characters, text.size());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype n = 0;
    qsizetype at = 0;
    while (n < characters && (at = finder.toNextBoundary()) > 0)
        ++n;
    return n < characters ? text.size() : at;
}

} // namespace Characters
