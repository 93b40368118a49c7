#pragma once

#include "carddav/SyncPlan.h"

#include <QList>

// What a sync needs of the address book: its cards by row, adding, replacing and deleting one, and
// the sync's records, stored with the cards so that one commit covers a change and its record.
class SyncArchive
{
public:
    virtual ~SyncArchive() = default;
    virtual CardField::Sizes fieldSizes() const = 0;
    // Every card with its row (hash left empty).
    virtual bool cards(QList<StoredCard>& out) = 0;
    // The records as the last commit left them; false when they cannot be read.
    virtual bool readRecords(SyncRecords& out) = 0;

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
