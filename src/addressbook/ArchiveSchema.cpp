#include "addressbook/ArchiveSchema.h"

namespace ArchiveSchema {

TableDef nomi()
{
    TableDef t;
    const struct
    {
        const char* name;
        int type;
        int size;
    } fields[FieldCount] = {
        {"Cognome", FieldType::Text, 28},    {"Nome", FieldType::Text, 28},    {"Società", FieldType::Text, 28},
        {"Indirizzo", FieldType::Text, 28},  {"Cod postale", FieldType::Text, 5}, {"Città", FieldType::Text, 28},
        {"Nazione", FieldType::Text, 28},    {"Telefono", FieldType::Text, 20}, {"Fax", FieldType::Text, 20},
        {"eMail", FieldType::Text, 28},      {"Commenti", FieldType::Memo, 0},
    };
    for (const auto& f : fields)
        t.Fields.append({QString::fromUtf8(f.name), f.type, f.size});
    t.Indexes.append({QStringLiteral("Nome_Index"), QStringLiteral("Nome"), false, false});
    t.Indexes.append({QString::fromUtf8("Società_Index"), QString::fromUtf8("Società"), false, false});
    t.Name = Table;
    return t;
}

} // namespace ArchiveSchema
