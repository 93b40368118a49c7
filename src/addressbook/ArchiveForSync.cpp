/*
 * Gives the sync prepared SQL access to the archive's own database connection. Cards are read and
 * written in table Nomi by SQLite rowid, and sync records go to two tables of their own. Every
 * method first asks the archive for its database and fails when there is none. begin, commit and
 * rollback wrap the database's transactions and track an open batch in m_inBatch, so a second
 * begin before commit or rollback is refused.
 */
#include "addressbook/ArchiveForSync.h"

#include "addressbook/ArchiveSchema.h"
#include "addressbook/CardArchive.h"
#include "platform/DbEngine.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

const QString ArchiveForSync::BookTable = QStringLiteral("Sincronizzazione");
const QString ArchiveForSync::CardsTable = QStringLiteral("SchedeSincronizzate");

namespace {

// An empty field has no value, like a box left empty.
QVariant valueOf(const QString& field)
{
    // A null QString variant binds as SQL NULL, so an empty field is stored as NULL and not as
    // empty text.
    return field.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(field);
}

} // namespace

ArchiveForSync::ArchiveForSync(CardArchive& archive)
    : m_archive(archive)
{
    // An archive without a database returns no names; the list then fails the Count checks below.
    for (const QString& name : m_archive.fieldNames())
        m_names << DBEngine::quoteName(name);
}

CardField::Sizes ArchiveForSync::fieldSizes() const
{
    return m_archive.fieldSizes();
}

QString ArchiveForSync::columns() const
{
    return m_names.join(QStringLiteral(", "));
}

bool ArchiveForSync::run(const QString& sql, const QVariantList& values, qint64* affected)
{
    Database* db = m_archive.database();
    // Every statement, the sync tables' ones included, fails unless there is one quoted name per
    // card field.
    if (!db || m_names.size() != CardField::Count)
        return false;
    QSqlQuery q(db->connection());
    if (!q.prepare(sql))
        return false;
    for (qsizetype i = 0; i < values.size(); ++i)
        q.bindValue(int(i), values[i]);
    if (!q.exec())
        return false;
    if (affected)
        *affected = q.numRowsAffected();
    return true;
}

bool ArchiveForSync::cards(QList<StoredCard>& out, qint64 afterRow, int most)
{
    Database* db = m_archive.database();
    if (!db || m_names.size() != CardField::Count)
        return false;
    QSqlQuery q(db->connection());
    q.setForwardOnly(true);
    // Pages through Nomi by rowid: the caller passes the last row it received as afterRow to get
    // the next `most` cards in rowid order.
    if (!q.prepare(QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid > ? ORDER BY rowid LIMIT ?")
                       .arg(columns(), DBEngine::quoteName(ArchiveSchema::Table))))
        return false;
    q.addBindValue(afterRow);
    q.addBindValue(most);
    if (!q.exec())
        return false;
    // One StoredCard is refilled and copied per row; out is appended to, never cleared.
    StoredCard c;
    while (q.next()) {
        c.row = q.value(0).toLongLong();
        for (int i = 0; i < CardField::Count; ++i)
            c.card[i] = q.value(i + 1).toString();
        out.append(c);
    }
    // next() also returns false on an error, so only the error state tells a finished read from a
    // failed one.
    return q.lastError().type() == QSqlError::NoError;
}

bool ArchiveForSync::readRecords(SyncRecords& out, qint64& from, int most)
{
    Database* db = m_archive.database();
    if (!db)
        return false;
    QSqlQuery q(db->connection());
    q.setForwardOnly(true);
    // A read with from 0 starts over: out is reset and the book row is loaded before any card
    // records.
    if (from == 0) {
        out = SyncRecords();
        if (!q.prepare(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN (?, ?)")))
            return false;
        q.addBindValue(BookTable);
        q.addBindValue(CardsTable);
        if (!q.exec() || !q.next())
            return false;
        const int tables = q.value(0).toInt();
        q.finish();
        // Neither table means the archive was never synced and reads as empty; exactly one of them
        // is an error.
        if (tables == 0)
            return true; // never synced
        if (tables != 2 || !q.exec(QStringLiteral("SELECT book, token FROM %1").arg(DBEngine::quoteName(BookTable))))
            return false;
        int rows = 0;
        while (q.next()) {
            out.book = q.value(0).toString();
            out.token = q.value(1).toByteArray();
            ++rows;
        }
        // The book table must hold exactly one row, the one resetRecords writes.
        if (rows != 1 || q.lastError().type() != QSqlError::NoError)
            return false;
        q.finish();
    }
    if (!q.prepare(QStringLiteral("SELECT rowid, href, etag, card, hash, fields FROM %1 WHERE rowid > ? "
                                  "ORDER BY rowid LIMIT ?")
                       .arg(DBEngine::quoteName(CardsTable))))
        return false;
    q.addBindValue(from);
    q.addBindValue(most);
    if (!q.exec())
        return false;
    while (q.next()) {
        // from advances to the last rowid read, so the next call continues after it; when no rows
        // come back it stays put.
        from = q.value(0).toLongLong();
        out.list.append({q.value(1).toString(), q.value(2).toByteArray(), q.value(3).toLongLong(),
                         q.value(4).toByteArray(), q.value(5).toByteArray()});
    }
    return q.lastError().type() == QSqlError::NoError;
}

bool ArchiveForSync::begin()
{
    Database* db = m_archive.database();
    if (m_inBatch || !db)
        return false;
    try {
        db->BeginTrans();
    } catch (const DbError&) {
        return false;
    }
    m_inBatch = true;
    return true;
}

bool ArchiveForSync::commit()
{
    Database* db = m_archive.database();
    if (!m_inBatch || !db)
        return false;
    // Cleared before committing, so even a failed commit ends the batch and a later begin is
    // accepted.
    m_inBatch = false;
    try {
        db->CommitTrans();
        return true;
    } catch (const DbError&) {
        return false;
    }
}

void ArchiveForSync::rollback()
{
    // The flag is always cleared and errors are swallowed, so this can follow a failed commit.
    m_inBatch = false;
    if (Database* db = m_archive.database()) {
        try {
            db->Rollback();
        } catch (const DbError&) {
        }
    }
}

qint64 ArchiveForSync::add(const AddressCard& card)
{
    Database* db = m_archive.database();
    if (!db || m_names.size() != CardField::Count)
        return 0;
    QSqlQuery q(db->connection());
    QStringList marks;
    for (int i = 0; i < CardField::Count; ++i)
        marks << QStringLiteral("?");
    if (!q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(DBEngine::quoteName(ArchiveSchema::Table), columns(), marks.join(QStringLiteral(", ")))))
        return 0;
    for (int i = 0; i < CardField::Count; ++i)
        q.bindValue(i, valueOf(card[i]));
    if (!q.exec())
        return 0;
    // The new row's rowid; 0 tells the caller the insert failed.
    return q.lastInsertId().toLongLong();
}

bool ArchiveForSync::replace(qint64 row, const AddressCard& card)
{
    QVariantList values;
    for (int i = 0; i < CardField::Count; ++i)
        values << valueOf(card[i]);
    values << row;
    qint64 affected = 0;
    // Joining with " = ?, " and appending " = ?" gives, for names A and B, "A = ?, B = ?". The row
    // is bound last, and a missing row (0 affected) counts as failure.
    return run(QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?")
                   .arg(DBEngine::quoteName(ArchiveSchema::Table), m_names.join(QStringLiteral(" = ?, "))),
               values, &affected)
           && affected == 1;
}

bool ArchiveForSync::remove(qint64 row)
{
    qint64 affected = 0;
    return run(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(DBEngine::quoteName(ArchiveSchema::Table)), {row},
               &affected)
           && affected == 1;
}

bool ArchiveForSync::createTables()
{
    // card is UNIQUE so that no Nomi row is linked to two server cards.
    return run(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (book TEXT NOT NULL, token BLOB)")
                   .arg(DBEngine::quoteName(BookTable)))
           && run(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (href TEXT PRIMARY KEY NOT NULL, etag BLOB, "
                                 "card INTEGER UNIQUE, hash BLOB, fields BLOB)")
                      .arg(DBEngine::quoteName(CardsTable)));
}

bool ArchiveForSync::keepRecord(const SyncRecord& r)
{
    // A row of 0 or less becomes NULL. NULL never equals card = ?, so then only the href match
    // deletes. Deleting first clears any clash with the href key or the unique card column.
    const QVariant card = r.row > 0 ? QVariant(r.row) : QVariant(QMetaType::fromType<qlonglong>());
    return run(QStringLiteral("DELETE FROM %1 WHERE href = ? OR card = ?").arg(DBEngine::quoteName(CardsTable)),
               {r.href, card})
           && run(QStringLiteral("INSERT INTO %1 (href, etag, card, hash, fields) VALUES (?, ?, ?, ?, ?)")
                      .arg(DBEngine::quoteName(CardsTable)),
                  {r.href, r.etag, card, r.hash, r.fields});
}

bool ArchiveForSync::dropRecord(const QString& href)
{
    // No affected check, so dropping an href that has no record still succeeds.
    return run(QStringLiteral("DELETE FROM %1 WHERE href = ?").arg(DBEngine::quoteName(CardsTable)), {href});
}

bool ArchiveForSync::resetRecords(const QString& book)
{
    // Leaves exactly one book row with a NULL token, the single row readRecords demands.
    return createTables() && run(QStringLiteral("DELETE FROM %1").arg(DBEngine::quoteName(CardsTable)))
           && run(QStringLiteral("DELETE FROM %1").arg(DBEngine::quoteName(BookTable)))
           && run(QStringLiteral("INSERT INTO %1 (book, token) VALUES (?, NULL)").arg(DBEngine::quoteName(BookTable)),
                  {book});
}

bool ArchiveForSync::setToken(const QByteArray& token)
{
    qint64 affected = 0;
    // An empty token is stored as NULL; the affected check requires the book row to exist.
    return run(QStringLiteral("UPDATE %1 SET token = ?").arg(DBEngine::quoteName(BookTable)),
               {token.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(token)}, &affected)
           && affected == 1;
}
