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
    // Changes between begin() and commit() are stored together, all or none (rollback() drops
    // them), so that a sync pays one commit for many cards. Outside them each change is stored
    // on its own.
    virtual bool begin() { return true; }
    virtual bool commit() { return true; }
    virtual void rollback() {}
};
