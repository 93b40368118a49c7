#pragma once

#include "addressbook/AddressCard.h"

#include <QList>

// What a sync needs of the address book: its cards, and adding, replacing and deleting one.
// A card is found by its fields, as the archive has no other key.
class SyncArchive
{
public:
    virtual ~SyncArchive() = default;
    virtual CardField::Sizes fieldSizes() const = 0;
    virtual bool cards(QList<AddressCard>& out) = 0;
    virtual bool add(const AddressCard& card) = 0;
    virtual bool replace(const AddressCard& old, const AddressCard& now) = 0;
    virtual bool remove(const AddressCard& card) = 0;
};
