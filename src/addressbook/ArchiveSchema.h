#pragma once

#include "addressbook/AddressCard.h"
#include "platform/DbEngine.h"

#include <QString>

// The address book's file and its one table, Nomi: the card's fields in their order
// (CardField) and two indexes, no primary key.
namespace ArchiveSchema {

inline const QString FileName = QStringLiteral("Pravdb1.mdb");
inline const QString Table = QStringLiteral("Nomi");
// The fields offered as sort orders, by position.
constexpr int OrderFields[] = {CardField::Cognome, CardField::Societa, CardField::CodPostale, CardField::Citta};
// The fields with an index of their own.
constexpr int IndexedFields[] = {CardField::Nome, CardField::Societa};

TableDef nomi();

} // namespace ArchiveSchema
