/*
 * Stands in for the card archive in tests by keeping cards in two lists. addCard fills pending
 * only between beginChanges and commitChanges; commit appends pending to the stored cards and
 * rollback drops it. The fail counters make a chosen add or read fail, and the commit and rollback
 * counts let a test see which way a transaction ended.
 */
#pragma once

#include "addressbook/CardArchive.h"

#include <QList>

// An archive held in memory, with a transaction, that can be made to fail.
class MemoryArchive : public CardArchive
{
public:
    QList<AddressCard> cards; // stored
    QList<AddressCard> pending;
    bool loaded = true;
    bool inChanges = false;
    int failAddAt = -1;  // the n-th addCard of a transaction (1 = first) fails
    int failReadAt = -1; // reading fails before giving the n-th card
    int commits = 0, rollbacks = 0;
    CardField::Sizes sizes = CardField::defaultSizes;
    QString file;

    bool isLoaded() const override { return loaded; }
    QString fileName() const override { return file; }
    CardField::Sizes fieldSizes() const override { return sizes; }
    qint64 cardCount() override { return cards.size(); }

    bool forEachCard(const std::function<bool(const AddressCard&)>& take) override
    {
        for (int i = 0; i < cards.size(); ++i) {
            // With failReadAt 3 the first two cards reach take and the call returns false before
            // the third; a take that returns false ends the walk, which still returns true.
            if (i + 1 == failReadAt)
                return false;
            if (!take(cards[i]))
                break;
        }
        return true;
    }

    bool beginChanges() override
    {
        if (inChanges)
            return false;
        inChanges = true;
        pending.clear();
        return true;
    }
    bool addCard(const AddressCard& card) override
    {
        // pending.size() + 1 is this add's place in the transaction: with failAddAt 2 the first
        // card is kept and the second refused.
        if (!inChanges || pending.size() + 1 == failAddAt)
            return false;
        pending.append(card);
        return true;
    }
    bool commitChanges() override
    {
        if (!inChanges)
            return false;
        // Cards become visible to cardCount and forEachCard only here.
        cards += pending;
        pending.clear();
        inChanges = false;
        ++commits;
        return true;
    }
    void rollbackChanges() override
    {
        pending.clear();
        inChanges = false;
        ++rollbacks;
    }
};
