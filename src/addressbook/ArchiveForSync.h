#pragma once

#include "carddav/SyncArchive.h"

class CardArchive;

// The archive as the sync sees it: a change is stored on its own, or with the others of its batch
// in one transaction.
class ArchiveForSync : public SyncArchive
{
public:
    explicit ArchiveForSync(CardArchive& archive);

    CardField::Sizes fieldSizes() const override;
    bool cards(QList<AddressCard>& out) override;
    bool add(const AddressCard& card) override;
    bool replace(const AddressCard& old, const AddressCard& now) override;
    bool remove(const AddressCard& card) override;
    bool begin() override;
    bool commit() override;
    void rollback() override;

private:
    CardArchive& m_archive;
    bool m_inBatch = false;
};
