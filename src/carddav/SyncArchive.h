#pragma once

#include "carddav/SyncPlan.h"

#include <QList>

#include <limits>

// What a sync needs of the address book: its cards by row, adding, replacing and deleting one, and
// the sync's records, stored with the cards so that one commit covers a change and its record.
class SyncArchive
{
public:
    virtual ~SyncArchive() = default;
    virtual CardField::Sizes fieldSizes() const = 0;
    // A long book is read a part at a time. cards(): the cards with a row past `afterRow`, in
    // order of row, at most `most` of them, added to `out` (hash left empty). readRecords(): the
    // records as the last commit left them; `from` 0 reads the book and token into `out` and
    // clears its list, each call adds at most `most` records and moves `from` on. False when they
    // cannot be read. A part shorter than `most` is the last.
    virtual bool cards(QList<StoredCard>& out, qint64 afterRow, int most) = 0;
    virtual bool readRecords(SyncRecords& out, qint64& from, int most) = 0;

    // Every card, or every record, at once.
    bool allCards(QList<StoredCard>& out)
    {
        out.clear();
        return cards(out, 0, std::numeric_limits<int>::max());
    }
    bool allRecords(SyncRecords& out)
    {
        qint64 from = 0;
        return readRecords(out, from, std::numeric_limits<int>::max());
    }

    // Changes are made between begin() and commit() and stored together, all or none (rollback()
    // drops them, records included).
    virtual bool begin() = 0;
    virtual bool commit() = 0;
    virtual void rollback() = 0;

    // The new card's row; 0 when it could not be added.
    virtual qint64 add(const AddressCard& card) = 0;
    virtual bool replace(qint64 row, const AddressCard& card) = 0;
    virtual bool remove(qint64 row) = 0;
    // Stores the record of r.href, in place of any record of that href or of that row.
    virtual bool keepRecord(const SyncRecord& r) = 0;
    virtual bool dropRecord(const QString& href) = 0;
    // Every record goes: those kept from now on are about `book`, with no token yet.
    virtual bool resetRecords(const QString& book) = 0;
    virtual bool setToken(const QByteArray& token) = 0;
};
