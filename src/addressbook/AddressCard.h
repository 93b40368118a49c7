#pragma once

#include <QString>

#include <array>

// One card of the address book: the eleven fields of table Nomi, by position (the box
// txtCampo(i) shows field i).
namespace CardField {
enum : int {
    Cognome = 0,
    Nome,
    Societa,
    Indirizzo,
    CodPostale,
    Citta,
    Nazione,
    Telefono,
    Fax,
    EMail,
    Commenti,
};
constexpr int Count = Commenti + 1;

// The card's fields described once: the archive's table, the boxes with their limits and
// labels, and the vCard import all take their names and sizes from here.
struct Description
{
    const char* name;    // in table Nomi, UTF-8
    int size;            // in characters; 0 for the notes, which have none
    const char* caption; // the label over its box, UTF-8
};
inline constexpr std::array<Description, Count> schema = {{
    {"Cognome", 28, "Cognome"},
    {"Nome", 28, "Nome"},
    {"Società", 28, "Società"},
    {"Indirizzo", 28, "Indirizzo "},
    {"Cod postale", 5, "Cod. post."},
    {"Città", 28, "Città"},
    {"Nazione", 28, "Nazione"},
    {"Telefono", 20, "Telefono"},
    {"Fax", 20, "Fax"},
    {"eMail", 28, "e-Mail"},
    {"Commenti", 0, "Note"},
}};

inline QString name(int field)
{
    return QString::fromUtf8(schema[field].name);
}

// The notes: long text without a size, in a box of several lines.
constexpr bool isNotes(int field)
{
    return schema[field].size == 0;
}

// Sizes of the text fields in characters; 0 for the notes.
using Sizes = std::array<int, Count>;
constexpr Sizes defaultSizes = [] {
    Sizes sizes{};
    for (int i = 0; i < Count; ++i)
        sizes[i] = schema[i].size;
    return sizes;
}();
} // namespace CardField

struct AddressCard
{
    std::array<QString, CardField::Count> field;

    QString& operator[](int position) { return field[position]; }
    const QString& operator[](int position) const { return field[position]; }
    bool operator==(const AddressCard&) const = default;
};
