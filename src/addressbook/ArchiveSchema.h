#pragma once

#include "platform/DbEngine.h"

#include <QString>

// The address book's file and its one table, Nomi: eleven fields in a fixed order (the box
// txtCampo(i) shows field i) and two indexes, no primary key.
namespace ArchiveSchema {

inline const QString FileName = QStringLiteral("Pravdb1.mdb");
inline const QString Table = QStringLiteral("Nomi");
constexpr int FieldCount = 11;
constexpr int NotesField = 10;
constexpr int SurnameField = 0;
constexpr int TelephoneField = 7;
// The fields offered as sort orders, by position.
constexpr int OrderFields[] = {0, 2, 4, 5};

TableDef nomi();

} // namespace ArchiveSchema
