/*
 * Presents the archive's table as cards. Every call asks the provider for the database loaded now
 * and does nothing useful without an open one. Reading runs one forward-only query over the
 * table's first CardField::Count columns. Writing is beginChanges, then addCard for each card,
 * then commitChanges or rollbackChanges; these share the prepared insert in m_insert and the
 * transaction begun with it.
 */
#include "addressbook/DatabaseCardArchive.h"

#include "addressbook/ArchiveSchema.h"
#include "platform/DbEngine.h"

#include <QSqlError>

DatabaseCardArchive::DatabaseCardArchive(std::function<Database*()> database)
    : m_database(std::move(database))
{
}

Database* DatabaseCardArchive::database() const
{
    // The provider is asked anew on each call, so an archive that was closed or swapped since the
    // last call is seen.
    Database* db = m_database ? m_database() : nullptr;
    return db && db->isOpen() ? db : nullptr;
}

bool DatabaseCardArchive::isLoaded() const
{
    return database() != nullptr;
}

QString DatabaseCardArchive::fileName() const
{
    Database* db = database();
    return db ? db->fileName() : QString();
}

QStringList DatabaseCardArchive::fieldNames() const
{
    QStringList names;
    Database* db = database();
    if (!db)
        return names;
    try {
        const TableDef table = db->TableDefs(ArchiveSchema::Table);
        // A table with fewer columns than a card has fields is not taken as the archive, and the
        // empty list makes reading and writing refuse.
        if (table.Fields.size() < CardField::Count)
            return names;
        for (int i = 0; i < CardField::Count; ++i)
            names << table.Fields[i].Name;
    } catch (const DbError&) {
        names.clear();
    }
    return names;
}

CardField::Sizes DatabaseCardArchive::fieldSizes() const
{
    CardField::Sizes sizes = CardField::defaultSizes;
    Database* db = database();
    if (!db)
        return sizes;
    try {
        // The sizes the file itself declares, as the boxes take them when it is loaded.
        const TableDef table = db->TableDefs(ArchiveSchema::Table);
        // Fields the table lacks keep their default size. A non-text field gets 0, which the field
        // limit reads as no limit.
        for (int i = 0; i < CardField::Count && i < table.Fields.size(); ++i)
            sizes[i] = table.Fields[i].Type == FieldType::Text ? table.Fields[i].Size : 0;
    } catch (const DbError&) {
    }
    return sizes;
}

qint64 DatabaseCardArchive::cardCount()
{
    Database* db = database();
    if (!db)
        return 0;
    QSqlQuery q(db->connection());
    if (!q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(DBEngine::quoteName(ArchiveSchema::Table))) || !q.next())
        return 0;
    return q.value(0).toLongLong();
}

bool DatabaseCardArchive::forEachCard(const std::function<bool(const AddressCard&)>& take)
{
    Database* db = database();
    const QStringList names = fieldNames();
    if (!db || names.isEmpty())
        return false;
    QStringList columns;
    for (const QString& name : names)
        columns << DBEngine::quoteName(name);
    QSqlQuery q(db->connection());
    q.setForwardOnly(true);
    // Columns are named in field order, so value i lands in card field i; rows come in rowid
    // order.
    if (!q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                    .arg(columns.join(QStringLiteral(", ")), DBEngine::quoteName(ArchiveSchema::Table))))
        return false;
    AddressCard card;
    while (q.next()) {
        for (int i = 0; i < CardField::Count; ++i)
            card[i] = q.value(i).toString();
        // Stopping early at the caller's request still counts as success.
        if (!take(card))
            return true;
    }
    return q.lastError().type() == QSqlError::NoError;
}

bool DatabaseCardArchive::beginChanges()
{
    Database* db = database();
    const QStringList names = fieldNames();
    if (!db || names.isEmpty())
        return false;
    try {
        // The transaction starts before the insert is prepared. A failed prepare rolls it back and
        // leaves m_insert empty.
        db->BeginTrans();
    } catch (const DbError&) {
        return false;
    }
    QStringList columns, marks;
    for (const QString& name : names) {
        columns << DBEngine::quoteName(name);
        marks << QStringLiteral("?");
    }
    m_insert.emplace(db->connection());
    if (!m_insert->prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(DBEngine::quoteName(ArchiveSchema::Table), columns.join(QStringLiteral(", ")),
                                    marks.join(QStringLiteral(", "))))) {
        rollbackChanges();
        return false;
    }
    return true;
}

bool DatabaseCardArchive::addCard(const AddressCard& card)
{
    if (!m_insert)
        return false;
    // Placeholders are bound by position, in the column order beginChanges used.
    for (int i = 0; i < CardField::Count; ++i) {
        // An empty field has no value, like a box left empty.
        m_insert->bindValue(i, card[i].isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(card[i]));
    }
    return m_insert->exec();
}

bool DatabaseCardArchive::commitChanges()
{
    Database* db = database();
    // The insert is dropped first, even when no archive is loaded any more, so addCard refuses
    // until beginChanges runs again.
    m_insert.reset();
    if (!db)
        return false;
    try {
        db->CommitTrans();
        return true;
    } catch (const DbError&) {
        return false;
    }
}

void DatabaseCardArchive::rollbackChanges()
{
    m_insert.reset();
    if (Database* db = database()) {
        try {
            db->Rollback();
        } catch (const DbError&) {
        }
    }
}
