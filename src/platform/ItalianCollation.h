#pragma once

#include <QStringView>

#include <string>

// The archive's sort order, as an Italian reader expects it: letters compare without regard
// to case, an accented letter sorts right after its plain letter ("citta" < "Città" <
// "cittadella", also when the accent is written as a combining mark after its letter), digits
// are compared as text ("00100" < "20121" < "9"), and the typographic forms of apostrophes,
// quotes, spaces and hyphens count as their plain forms ("D’Angelo" = "D'Angelo").
namespace ItalianCollation {

// The name under which the order is registered on every archive connection. Queries name it
// (ORDER BY x COLLATE PV_ITALIANO); the files never do, so that any SQLite tool can use them.
inline constexpr const char* Name = "PV_ITALIANO";

// Negative, zero or positive, as a sorts before, with or after b.
int compare(QStringView a, QStringView b);
// The same on UTF-8 bytes, as the database engine hands them over.
int compareUtf8(const char* a, int lengthA, const char* b, int lengthB);

// Appends a key whose byte order (memcmp, shorter first) is the order of compareUtf8: the
// plain letters in UTF-8 (characters 0 and 1 as two bytes each, 1 1 and 1 2), then (only when a
// letter was accented) a zero byte and one byte per letter telling whether it was.
// Sorting by keys computed once is much faster than comparing the texts again and again.
void appendSortKey(const char* utf8, int length, std::string& key);

} // namespace ItalianCollation
