#pragma once

#include "addressbook/AddressCard.h"

#include <QByteArray>

#include <optional>

// Between the archive's cards and the server's vCards. A server card carries more than the
// archive keeps (a photo, a second phone, a birthday...): updating it rewrites only the
// properties behind the fields that changed, and keeps every other line as it was.
namespace CardMerge {

// A card with no name (a phone's card with only a number, say) takes one from what it has, the
// first of these that is filled.
inline constexpr int NameFallback[] = {CardField::EMail, CardField::Telefono, CardField::Fax};

// The archive's card for a server card; nothing when it cannot be read or holds nothing to name
// it by. `shortened` tells whether a value was cut to its field's size.
std::optional<AddressCard> toCard(const QByteArray& vcard, const CardField::Sizes& sizes = CardField::defaultSizes,
                                  bool* shortened = nullptr);

// A new server card for ours, with the given UID.
QByteArray newCard(const AddressCard& ours, const QByteArray& uid);

// The server's card `server` updated to hold `ours`.
QByteArray merged(const QByteArray& server, const AddressCard& ours,
                  const CardField::Sizes& sizes = CardField::defaultSizes);

} // namespace CardMerge
