#pragma once

#include "carddav/SyncArchive.h"

// The address book in memory, for the sync's tests.
class MemorySyncArchive : public SyncArchive
{
public:
    QList<AddressCard> list;
    bool failWrites = false;

    CardField::Sizes fieldSizes() const override { return CardField::defaultSizes; }
    bool cards(QList<AddressCard>& out) override
    {
        out = list;
        return true;
    }
    bool add(const AddressCard& card) override
    {
        if (failWrites)
            return false;
        list.append(card);
        return true;
    }
    bool replace(const AddressCard& old, const AddressCard& now) override
    {
        const qsizetype i = list.indexOf(old);
        if (failWrites || i < 0)
            return false;
        list[i] = now;
        return true;
    }
    bool remove(const AddressCard& card) override
    {
        const qsizetype i = list.indexOf(card);
        if (failWrites || i < 0)
            return false;
        list.removeAt(i);
        return true;
    }
};
