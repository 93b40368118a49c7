#pragma once

#include "carddav/SyncArchive.h"

#include <QStringList>

class CardArchive;
class Database;

// The archive as the sync sees it: table Nomi's cards by row, and the sync's records in two
// tables of their own in the same file, changed in the same transactions as the cards:
// "Sincronizzazione" (the address book and its sync token, one row) and "SchedeSincronizzate"
// (a row per server card: its href, its ETag, the card's row in Nomi and the card's hash). Kept
// in the archive's file rather than beside it, the records go wherever the cards go (a copy, a
// backup put back) and no commit can store one without the other. Both are plain tables that any
// SQLite tool reads.
class ArchiveForSync : public SyncArchive
{
public:
    explicit ArchiveForSync(CardArchive& archive);

    CardField::Sizes fieldSizes() const override;
    bool cards(QList<StoredCard>& out, qint64 afterRow, int most) override;
    bool readRecords(SyncRecords& out, qint64& from, int most) override;
    bool begin() override;
    bool commit() override;
    void rollback() override;
    qint64 add(const AddressCard& card) override;
    bool replace(qint64 row, const AddressCard& card) override;
    bool remove(qint64 row) override;
    bool keepRecord(const SyncRecord& r) override;
    bool dropRecord(const QString& href) override;
    bool resetRecords(const QString& book) override;
    bool setToken(const QByteArray& token) override;

    static const QString BookTable;
    static const QString CardsTable;

private:
    // Runs `sql` with `values` bound in order; false when the archive is not loaded or it fails.
    bool run(const QString& sql, const QVariantList& values = {}, qint64* affected = nullptr);
    bool createTables();
    QString columns() const;

    CardArchive& m_archive;
    QStringList m_names; // Nomi's fields, quoted, by position
    bool m_inBatch = false;
};
