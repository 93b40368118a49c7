#pragma once

#include "carddav/SyncArchive.h"

#include <optional>

// The address book in memory, for the sync's tests.
class MemorySyncArchive : public SyncArchive
{
public:
    QList<AddressCard> list;
    bool failWrites = false;
    bool failCommits = false;
    int commits = 0;                          // batches stored
    int writesOutside = 0;                    // changes made outside any batch
    std::optional<QList<AddressCard>> before; // the cards when the open batch began

    bool begin() override
    {
        if (before)
            return false;
        before = list;
        return true;
    }
    bool commit() override
    {
        if (!before || failCommits)
            return false;
        before.reset();
        ++commits;
        return true;
    }
    void rollback() override
    {
        if (before)
            list = *before;
        before.reset();
    }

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
        writesOutside += before ? 0 : 1;
        list.append(card);
        return true;
    }
    bool replace(const AddressCard& old, const AddressCard& now) override
    {
        const qsizetype i = list.indexOf(old);
        if (failWrites || i < 0)
            return false;
        writesOutside += before ? 0 : 1;
        list[i] = now;
        return true;
    }
    bool remove(const AddressCard& card) override
    {
        const qsizetype i = list.indexOf(card);
        if (failWrites || i < 0)
            return false;
        writesOutside += before ? 0 : 1;
        list.removeAt(i);
        return true;
    }
};
