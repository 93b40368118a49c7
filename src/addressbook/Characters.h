#pragma once

#include <QString>

// Characters as a person sees and counts them: an emoji, or a letter with its combining
// accents, is one character however many UTF-16 units it takes. The card's boxes, the vCard
// import and the stored values all count field sizes this way.
namespace Characters {

qsizetype count(const QString& text);

// The length in UTF-16 units of the first `characters` characters of the text (all of it
// when it has no more); never splits a character.
qsizetype prefixLength(const QString& text, qsizetype characters);

} // namespace Characters
