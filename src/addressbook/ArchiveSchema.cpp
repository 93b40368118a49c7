/*
 * Builds Nomi's table definition from the card schema: each field in order, notes as Memo, others
 * as sized Text, plus one "_Index" index per indexed field.
 */
#include "addressbook/ArchiveSchema.h"

namespace ArchiveSchema {

TableDef nomi()
{
    TableDef t;
    t.Name = Table;
    for (int i = 0; i < CardField::Count; ++i) {
        const bool memo = CardField::isNotes(i);
        t.Fields.append({CardField::name(i), memo ? FieldType::Memo : FieldType::Text, CardField::schema[i].size});
    }
    for (int field : IndexedFields)
        t.Indexes.append({CardField::name(field) + QStringLiteral("_Index"), CardField::name(field), false, false});
    return t;
}

} // namespace ArchiveSchema
