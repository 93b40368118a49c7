#include "addressbook/ArchiveForSync.h"

#include "addressbook/CardArchive.h"

ArchiveForSync::ArchiveForSync(CardArchive& archive)
    : m_archive(archive)
{
}

CardField::Sizes ArchiveForSync::fieldSizes() const
{
    return m_archive.fieldSizes();
}

bool ArchiveForSync::cards(QList<AddressCard>& out)
{
    out.clear();
    return m_archive.forEachCard([&](const AddressCard& c) {
        out.append(c);
        return true;
    });
}

bool ArchiveForSync::add(const AddressCard& card)
{
    if (m_inBatch)
        return m_archive.addCard(card);
    if (!m_archive.beginChanges())
        return false;
    if (!m_archive.addCard(card)) {
        m_archive.rollbackChanges();
        return false;
    }
    return m_archive.commitChanges();
}

bool ArchiveForSync::replace(const AddressCard& old, const AddressCard& now)
{
    return m_archive.replaceCard(old, now);
}

bool ArchiveForSync::remove(const AddressCard& card)
{
    return m_archive.removeCard(card);
}

bool ArchiveForSync::begin()
{
    if (m_inBatch || !m_archive.beginChanges())
        return false;
    m_inBatch = true;
    return true;
}

bool ArchiveForSync::commit()
{
    if (!m_inBatch)
        return false;
    m_inBatch = false;
    return m_archive.commitChanges();
}

void ArchiveForSync::rollback()
{
    m_inBatch = false;
    m_archive.rollbackChanges();
}
