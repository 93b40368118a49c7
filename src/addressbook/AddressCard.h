#pragma once

#include <QString>

#include <array>

// One card of the address book: the eleven fields of table Nomi, by position.
namespace CardField {
enum : int
{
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
constexpr int Count = 11;

// Sizes of the text fields in characters; 0 for the notes, which have none.
using Sizes = std::array<int, Count>;
constexpr Sizes defaultSizes = {28, 28, 28, 28, 5, 28, 28, 20, 20, 28, 0};
} // namespace CardField

struct AddressCard
{
    std::array<QString, CardField::Count> field;

    QString& operator[](int position) { return field[position]; }
    const QString& operator[](int position) const { return field[position]; }
    bool operator==(const AddressCard&) const = default;
};
