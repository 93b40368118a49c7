// Recordsets: the records of a table in an order, browsed and edited one at a time.
#include "platform/DbEngine.h"
#include "platform/ItalianOrderRead.h"
#include "platform/SqlText.h"
#include "platform/SqliteAccess.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

using namespace ItalianOrderRead;
using namespace SqliteAccess;

// Fields and keys stay empty until Requery, which OpenRecordset runs at once.
Recordset::Recordset(Database* database, const QString& table, const QString& tail)
    : m_database(database)
    , m_table(table)
    , m_tail(tail)
{
}

Recordset::~Recordset()
{
    // A recordset that was detached by Close has no database left to remove itself from.
    if (m_database)
        m_database->m_recordsets.removeOne(this);
}

// Database::Close calls this. Afterwards requireOpen throws for every operation and hasCurrent
// answers false. Fields and the edit buffer are left as they were.
void Recordset::detach()
{
    m_database = nullptr;
    m_keys.clear();
    m_byKey.clear();
    m_position = -1;
    m_editMode = EditMode::None;
}

void Recordset::requireOpen() const
{
    if (!m_database || !m_database->isOpen())
        throw DbError(DbErrorNumber::NoCurrentRecord, QStringLiteral("Il database è chiuso"));
}

void Recordset::requireCurrent() const
{
    requireOpen();
    if (!hasCurrent())
        throw DbError(DbErrorNumber::NoCurrentRecord, QStringLiteral("Nessun record corrente"));
}

bool Recordset::hasCurrent() const
{
    // hasCurrent is false when the recordset is empty, after a Delete until the next move, and
    // after detach.
    return m_database && !m_currentDeleted && m_position >= 0 && m_position < int(m_keys.size());
}

int Recordset::fieldIndex(const QString& name) const
{
    // The comparison ignores case: "cognome" finds "Cognome", and the first match wins.
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void Recordset::Requery()
{
    // Requery replaces the recordset's state only after every read has succeeded, so a throw
    // leaves the previous keys and position as they were.
    requireOpen();
    QSqlQuery q(m_database->connection());
    q.setForwardOnly(true);
    // The field names, in table order, from an empty read.
    if (!q.exec(QStringLiteral("SELECT * FROM %1 WHERE 0").arg(m_table)))
        m_database->fail(q.lastError());
    const QSqlRecord record = q.record();
    q.finish();
    QStringList fields;
    for (int i = 0; i < record.count(); ++i)
        fields << record.fieldName(i);

    std::vector<qint64> keys;
    QString field;
    bool descending = false;
    SortRead read = SortRead::NotHere;
    sqlite3* handle = handleOf(m_database->connection());
    // The fast paths are tried only when parseItalianOrder reads the tail as a sort on one field
    // in the Italian order.
    if (handle && parseItalianOrder(m_tail, field, descending)) {
        // Read again, the table keeps about as many records as it had.
        int expected = int(m_keys.size());
        QString index, collation;
        // Through an index the row numbers are kept as they come: no count is needed first.
        if (!descending && indexInOrder(m_database->connection(), m_table, SqlText::unquote(field), index, collation))
            read = readThroughIndex(handle, m_table, field, index, collation, expected, keys);
        if (read == SortRead::NotHere) {
            // Swapping with an empty vector frees any room a partial index read reserved; clear
            // would keep it.
            std::vector<qint64>().swap(keys);
            // Room for every record at once: growing by steps would hold two copies for a moment.
            if (expected == 0)
                expected = int(numberFrom(handle, QStringLiteral("SELECT count(*) FROM %1").arg(m_table), 0, 0));
            read = readSortedKeys(handle, m_table, field, descending, expected, keys);
        }
        if (read == SortRead::Failed) {
            // The engine's own account of the failure, read again through the driver.
            if (!q.exec(QStringLiteral("SELECT rowid, %1 FROM %2").arg(field, m_table)))
                m_database->fail(q.lastError());
            // Every row is drained so that an error found partway through the table shows up in
            // lastError.
            while (q.next()) {
            }
            if (q.lastError().isValid())
                m_database->fail(q.lastError());
            q.finish();
            throw DbError(DbErrorNumber::Failed, QStringLiteral("Impossibile leggere i record"));
        }
    }
    // Any case that was not sorted by a fast path runs the tail as SQL. An Italian ORDER BY still
    // works there through the collation registered on the connection.
    if (read != SortRead::Sorted) {
        keys.clear();
        if (!q.exec(QStringLiteral("SELECT rowid FROM %1 %2").arg(m_table, m_tail)))
            m_database->fail(q.lastError());
        while (q.next())
            keys.push_back(q.value(0).toLongLong());
        q.finish();
    }

    m_fields = fields;
    // The lookup by key is dropped because positions may have changed. Any pending edit or new
    // record is discarded, and the first record becomes current, or -1 when the recordset is
    // empty.
    m_keys.swap(keys);
    m_keys.shrink_to_fit();
    m_byKey.clear();
    m_byKey.shrink_to_fit();
    m_editMode = EditMode::None;
    m_buffer.clear();
    m_currentDeleted = false;
    m_noMatch = false;
    m_position = m_keys.empty() ? -1 : 0;
}

void Recordset::MoveFirst()
{
    requireOpen();
    if (m_keys.empty())
        throw DbError(DbErrorNumber::NoCurrentRecord, QStringLiteral("Nessun record corrente"));
    // Every move silently drops a pending Edit or AddNew.
    m_editMode = EditMode::None;
    m_position = 0;
    m_currentDeleted = false;
}

void Recordset::MoveLast()
{
    requireOpen();
    if (m_keys.empty())
        throw DbError(DbErrorNumber::NoCurrentRecord, QStringLiteral("Nessun record corrente"));
    m_editMode = EditMode::None;
    m_position = int(m_keys.size()) - 1;
    m_currentDeleted = false;
}

void Recordset::MoveNext()
{
    requireOpen();
    if (m_keys.empty())
        throw DbError(DbErrorNumber::NoCurrentRecord, QStringLiteral("Nessun record corrente"));
    m_editMode = EditMode::None;
    // After a deletion the next record already stands at the deleted one's place.
    if (!m_currentDeleted)
        ++m_position;
    m_currentDeleted = false;
    // Example: with 3 records at position 2, MoveNext makes it 3, clamped back to 2. After
    // deleting the last record the position equals the new size and is clamped to the new last
    // record.
    m_position = std::clamp(m_position, 0, int(m_keys.size()) - 1);
}

void Recordset::MovePrevious()
{
    requireOpen();
    if (m_keys.empty())
        throw DbError(DbErrorNumber::NoCurrentRecord, QStringLiteral("Nessun record corrente"));
    m_editMode = EditMode::None;
    // After a deletion this moves to the record before the deleted one's place. Example: after
    // deleting the record at 0, the position becomes -1 and is clamped to 0.
    --m_position;
    m_currentDeleted = false;
    m_position = std::clamp(m_position, 0, int(m_keys.size()) - 1);
}

QVariantList Recordset::values() const
{
    // A new record needs no current record: its buffer is returned as it stands.
    if (m_editMode == EditMode::Adding)
        return m_buffer;
    requireCurrent();
    QSqlQuery q(m_database->connection());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(m_table));
    q.addBindValue(m_keys[m_position]);
    // The row is read again by its key on every call. While editing it is still read first, so a
    // record removed meanwhile throws instead of returning the stale buffer.
    if (!q.exec())
        m_database->fail(q.lastError());
    QVariantList result;
    if (!q.next())
        throw DbError(DbErrorNumber::NoCurrentRecord, QStringLiteral("Il record corrente non esiste più"));
    for (int i = 0; i < m_fields.size(); ++i)
        result << q.value(i);
    if (m_editMode == EditMode::Editing)
        return m_buffer;
    return result;
}

QVariant Recordset::value(int field) const
{
    const QVariantList all = values();
    // An index out of range gives a null QVariant, and each call reads the whole row again.
    return field >= 0 && field < all.size() ? all.at(field) : QVariant();
}

void Recordset::AddNew()
{
    requireOpen();
    // The previous position is remembered so that Update can return to it.
    m_positionBeforeAdd = hasCurrent() ? m_position : -1;
    m_buffer = QVariantList();
    for (int i = 0; i < m_fields.size(); ++i)
        m_buffer << QVariant();
    // m_changed is not used while adding: Update writes every field, null ones included.
    m_editMode = EditMode::Adding;
}

void Recordset::Edit()
{
    requireCurrent();
    // A second Edit keeps the values already set and does not reread the row.
    if (m_editMode == EditMode::Editing)
        return;
    m_buffer = values();
    m_changed.assign(size_t(m_buffer.size()), false);
    m_editMode = EditMode::Editing;
}

void Recordset::setValue(int field, const QVariant& value)
{
    if (m_editMode == EditMode::None)
        throw DbError(DbErrorNumber::UpdateWithoutAddNew, QStringLiteral("Record non in modifica"));
    if (field < 0 || field >= m_buffer.size())
        throw DbError(DbErrorNumber::Failed, QStringLiteral("Campo %1 inesistente").arg(field));
    m_buffer[field] = value;
    // m_changed is sized only by Edit, so while adding this guard skips the marking.
    if (size_t(field) < m_changed.size())
        m_changed[size_t(field)] = true;
}

void Recordset::Update()
{
    requireOpen();
    if (m_editMode == EditMode::None)
        throw DbError(DbErrorNumber::UpdateWithoutAddNew, QStringLiteral("Nessun record nuovo o in modifica"));
    if (m_editMode == EditMode::Editing)
        requireCurrent();
    // The file is checked before any write, so changes never go into a replaced file.
    m_database->checkFile();
    QSqlQuery q(m_database->connection());
    QStringList names;
    QVariantList bound;
    for (int i = 0; i < m_fields.size(); ++i) {
        // An edited record writes only the fields that were set: the others keep their
        // values as the file holds them, bytes that are no valid text included.
        if (m_editMode == EditMode::Editing && !(size_t(i) < m_changed.size() && m_changed[size_t(i)]))
            continue;
        names << DBEngine::quoteName(m_fields.at(i));
        bound << m_buffer.value(i);
    }
    if (m_editMode == EditMode::Adding) {
        QStringList marks;
        for (int i = 0; i < names.size(); ++i)
            marks << QStringLiteral("?");
        q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(m_table, names.join(", "), marks.join(", ")));
    } else if (!names.isEmpty()) {
        // Example: with fields A and B set, join gives "[A] = ?, [B]" and the template adds the
        // last " = ?". An edit with no field set prepares nothing and writes nothing.
        q.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?").arg(m_table, names.join(" = ?, ")));
    }
    if (!names.isEmpty()) {
        for (const QVariant& v : std::as_const(bound))
            q.addBindValue(v);
        if (m_editMode == EditMode::Editing)
            q.addBindValue(m_keys[m_position]);
        if (!q.exec())
            m_database->fail(q.lastError());
    }
    if (m_editMode == EditMode::Adding) {
        // The new card goes to the end of the order; the cards before it keep their places, so
        // the lookup by key only takes one more entry (at its end, as new keys are the highest).
        const qint64 key = q.lastInsertId().toLongLong();
        m_keys.push_back(key);
        // An unbuilt lookup stays unbuilt; positionOf builds it whole when next needed.
        if (!m_byKey.empty()) {
            const auto pair = std::make_pair(key, int(m_keys.size()) - 1);
            m_byKey.insert(std::lower_bound(m_byKey.begin(), m_byKey.end(), pair), pair);
        }
        // The record that was current before AddNew becomes current again, or the new record when
        // there was none.
        m_position = m_positionBeforeAdd >= 0 ? m_positionBeforeAdd : int(m_keys.size()) - 1;
        m_currentDeleted = false;
    }
    m_editMode = EditMode::None;
    m_buffer.clear();
    m_changed.clear();
}

void Recordset::CancelUpdate()
{
    requireOpen();
    // The position is unchanged. A cancelled new record leaves nothing in the file, and a
    // cancelled edit leaves m_changed for the next Edit to reset.
    m_editMode = EditMode::None;
    m_buffer.clear();
}

void Recordset::Delete()
{
    requireCurrent();
    m_database->checkFile();
    QSqlQuery q(m_database->connection());
    q.prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(m_table));
    q.addBindValue(m_keys[m_position]);
    if (!q.exec())
        m_database->fail(q.lastError());
    // The following records shift down one place, so the position now names the next record;
    // m_currentDeleted marks it as not yet current.
    m_keys.erase(m_keys.begin() + m_position);
    m_byKey.clear();
    m_editMode = EditMode::None;
    m_currentDeleted = true;
}

int Recordset::positionOf(qint64 key) const
{
    // The sorted (key, position) pairs are built once, on the first lookup after they were
    // cleared.
    if (m_byKey.empty() && !m_keys.empty()) {
        m_byKey.reserve(m_keys.size());
        for (int i = 0; i < int(m_keys.size()); ++i)
            m_byKey.emplace_back(m_keys[i], i);
        std::sort(m_byKey.begin(), m_byKey.end());
    }
    // Positions are never negative, so (key, -1) sorts before any entry for that key. A key not in
    // the recordset, such as a row outside its WHERE or a deleted one, gives -1.
    const auto it = std::lower_bound(m_byKey.begin(), m_byKey.end(), std::make_pair(key, -1));
    return it != m_byKey.end() && it->first == key ? it->second : -1;
}

bool Recordset::FindFirst(const QString& criterion, const QVariantList& values)
{
    requireOpen();
    QSqlQuery q(m_database->connection());
    q.setForwardOnly(true);
    // The criterion is pasted into the SQL text; only the values are bound.
    if (!q.prepare(QStringLiteral("SELECT rowid FROM %1 WHERE %2").arg(m_table, criterion)))
        m_database->fail(q.lastError());
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        m_database->fail(q.lastError());
    // The records that meet it arrive in the file's order; the first in recordset order wins.
    int best = -1;
    while (q.next()) {
        const int at = positionOf(q.value(0).toLongLong());
        // Rows outside this recordset are skipped. Example: matches at positions 7, 2 and 5 leave
        // best at 2. A match at 0 cannot be beaten, so the loop stops there.
        if (at >= 0 && (best < 0 || at < best)) {
            best = at;
            if (best == 0)
                break;
        }
    }
    q.finish();
    // A pending edit is dropped even when nothing matches, and in that case the position stays
    // where it was.
    m_editMode = EditMode::None;
    m_noMatch = best < 0;
    if (!m_noMatch) {
        m_position = best;
        m_currentDeleted = false;
    }
    return !m_noMatch;
}

qint64 Recordset::Bookmark() const
{
    requireCurrent();
    // The bookmark is the record's row number in the file.
    return m_keys[m_position];
}

void Recordset::setBookmark(qint64 bookmark)
{
    requireOpen();
    // A row number from another recordset on the same table also works, provided that row belongs
    // to this recordset.
    const int at = positionOf(bookmark);
    if (at < 0)
        throw DbError(DbErrorNumber::NoCurrentRecord, QStringLiteral("Segnalibro non valido"));
    m_editMode = EditMode::None;
    m_position = at;
    m_currentDeleted = false;
}
