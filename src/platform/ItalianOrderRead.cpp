#include "platform/ItalianOrderRead.h"

#include "platform/DbEngine.h"
#include "platform/ItalianCollation.h"
#include "platform/SqliteAccess.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>
#include <cstring>
#include <string>

using namespace SqliteAccess;

namespace ItalianOrderRead {

// An order on one field in the Italian order, "ORDER BY [field] COLLATE PV_ITALIANO [ASC|DESC]":
// such a recordset is read in order through an index where one gives the order, else sorted
// here from keys made once per record, rather than by the engine calling the order for every
// comparison. Same result as the engine's ORDER BY: missing values first, then numbers, texts
// in the Italian order, other values; equal values by row number.
bool parseItalianOrder(const QString& tail, QString& field, bool& descending)
{
    static const QRegularExpression order(
        QStringLiteral(
            R"(^ORDER\s+BY\s+(\[[^\]]+\]|"(?:[^"]|"")+"|[\p{L}_][\p{L}\p{N}_]*)\s+COLLATE\s+%1(?:\s+(ASC|DESC))?$)")
            .arg(QLatin1String(ItalianCollation::Name)),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = order.match(tail);
    if (!m.hasMatch())
        return false;
    field = m.captured(1);
    descending = m.captured(2).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
    return true;
}

// The index that reads the field in order, with its collation: a whole index on that field
// alone, ascending, in the engine's byte order or in the Italian one (archives of earlier
// builds have such). False when there is none.
bool indexInOrder(const QSqlDatabase& c, const QString& table, const QString& field, QString& index, QString& collation)
{
    QSqlQuery q(c);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("PRAGMA index_list(%1)").arg(table)))
        return false;
    QStringList whole;
    while (q.next())
        if (q.value(4).toInt() == 0) // not a partial index
            whole << q.value(1).toString();
    q.finish();
    for (const QString& candidate : std::as_const(whole)) {
        if (!q.exec(QStringLiteral("PRAGMA index_xinfo(%1)").arg(DBEngine::quoteName(candidate))))
            return false;
        int keyColumns = 0;
        bool fits = false;
        QString order;
        while (q.next()) {
            if (q.value(5).toInt() == 0)
                continue; // the row number every index ends with
            ++keyColumns;
            fits = q.value(2).toString().compare(field, Qt::CaseInsensitive) == 0 && q.value(3).toInt() == 0;
            order = q.value(4).toString();
        }
        q.finish();
        if (keyColumns == 1 && fits
            && (order.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) == 0
                || order == QLatin1String(ItalianCollation::Name))) {
            index = candidate;
            collation = order;
            return true;
        }
    }
    return false;
}

// Reads the row numbers through an index on the field, in its order. An index in the Italian
// order gives that order itself. One in the engine's byte order gives it too as long as every
// text comes after the one before it in the Italian order as well (codes, numbers, names
// written in one case), which is checked while reading: NotHere as soon as one does not.
SortRead readThroughIndex(sqlite3* handle, const QString& table, const QString& field, const QString& index,
                          const QString& collation, int expected, std::vector<qint64>& rows)
{
    const EngineCalls& engine = engineCalls();
    const bool checked = collation != QLatin1String(ItalianCollation::Name);
    sqlite3_stmt* statement = nullptr;
    const QByteArray sql = QStringLiteral("SELECT rowid, %1 FROM %2 INDEXED BY %3 ORDER BY %1 COLLATE %4")
                               .arg(field, table, DBEngine::quoteName(index), collation)
                               .toUtf8();
    if (engine.prepare(handle, sql.constData(), int(sql.size()), &statement, nullptr) != SQLITE_OK) {
        engine.finalize(statement);
        return SortRead::NotHere;
    }
    rows.clear();
    rows.reserve(std::size_t(std::max(expected, 0)));
    // The index holds missing values, numbers, texts and other values in this order, as the
    // Italian order does; only texts are compared.
    std::string last;
    bool lastWasText = false;
    int rc;
    while ((rc = engine.step(statement)) == SQLITE_ROW) {
        if (checked && engine.columnType(statement, 1) == SQLITE_TEXT) {
            const auto* text = reinterpret_cast<const char*>(engine.columnText(statement, 1));
            const int size = engine.columnBytes(statement, 1);
            if (!lastWasText || std::size_t(size) != last.size() || std::memcmp(text, last.data(), last.size()) != 0) {
                if (lastWasText && ItalianCollation::compareUtf8(last.data(), int(last.size()), text, size) >= 0) {
                    engine.finalize(statement);
                    return SortRead::NotHere;
                }
                last.assign(text, std::size_t(size));
            }
            lastWasText = true;
        }
        rows.push_back(engine.columnInt64(statement, 0));
    }
    engine.finalize(statement);
    return rc == SQLITE_DONE ? SortRead::Sorted : SortRead::Failed;
}

namespace {

// A record to sort, in 16 bytes: the first eight bytes of its key as a number, its row number
// counted from the first, and the rest of its key: the key's length when it has no more than
// eight bytes, else 9 + where the rest lies in one shared buffer (its length, then its bytes).
// Most keys fit in the number.
struct Entry
{
    quint64 head;
    quint32 row;
    quint32 tail;
};
static_assert(sizeof(Entry) == 16);
constexpr quint32 Short = 8;

// The key of the value in column 1 of the statement's row: missing values first, then numbers,
// texts in the Italian order, other values.
void appendKey(const EngineCalls& engine, sqlite3_stmt* statement, int type, std::string& key)
{
    switch (type) {
    case SQLITE_NULL: key += '\0'; break;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
        // The number's bits made to sort as unsigned bytes, most significant first.
        const double d = engine.columnDouble(statement, 1);
        quint64 bits;
        std::memcpy(&bits, &d, sizeof bits);
        bits = (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
        key += '\1';
        for (int i = 7; i >= 0; --i)
            key += char(bits >> (8 * i));
        break;
    }
    case SQLITE_TEXT: {
        key += '\2';
        const auto* text = reinterpret_cast<const char*>(engine.columnText(statement, 1));
        ItalianCollation::appendSortKey(text, engine.columnBytes(statement, 1), key);
        break;
    }
    default: {
        key += '\3';
        const auto* blob = static_cast<const char*>(engine.columnBlob(statement, 1));
        key.append(blob, std::size_t(engine.columnBytes(statement, 1)));
        break;
    }
    }
}

// The entry of a key, its rest appended to `rest`; false when the buffer would outgrow what
// an entry can point into.
bool entryOf(const std::string& key, quint32 row, std::string& rest, Entry& entry)
{
    quint64 head = 0;
    for (std::size_t i = 0; i < Short; ++i)
        head = (head << 8) | (i < key.size() ? quint64(uchar(key[i])) : 0);
    quint32 tail = quint32(key.size());
    if (key.size() > Short) {
        const quint32 length = quint32(key.size() - Short);
        if (rest.size() + sizeof length + length > 0xFFFFFFFFull - Short - 1)
            return false;
        tail = Short + 1 + quint32(rest.size());
        rest.append(reinterpret_cast<const char*>(&length), sizeof length);
        rest.append(key, Short, length);
    }
    entry = {head, row, tail};
    return true;
}

// Sorts the entries by key, equal keys by row number. Keys padded with zeros to eight bytes
// still sort right: a key that is no longer than eight bytes and has the same first eight as
// another is the start of it, so it sorts first (the plain text before its accented twin).
void sortEntries(std::vector<Entry>& entries, const std::string& rest, bool descending)
{
    const char* base = rest.data();
    auto compare = [base](const Entry& x, const Entry& y) {
        if (x.head != y.head)
            return x.head < y.head ? -1 : 1;
        if (x.tail <= Short || y.tail <= Short) {
            if (x.tail > Short || y.tail > Short)
                return x.tail > Short ? 1 : -1;
            return x.tail == y.tail ? 0 : x.tail < y.tail ? -1 : 1;
        }
        quint32 lengthX, lengthY;
        const char* restX = base + (x.tail - Short - 1);
        const char* restY = base + (y.tail - Short - 1);
        std::memcpy(&lengthX, restX, sizeof lengthX);
        std::memcpy(&lengthY, restY, sizeof lengthY);
        const int c = std::memcmp(restX + sizeof lengthX, restY + sizeof lengthY, std::min(lengthX, lengthY));
        if (c != 0)
            return c;
        return lengthX == lengthY ? 0 : lengthX < lengthY ? -1 : 1;
    };
    std::sort(entries.begin(), entries.end(), [&](const Entry& x, const Entry& y) {
        const int c = compare(x, y);
        if (c != 0)
            return descending ? c > 0 : c < 0;
        return x.row < y.row;
    });
}

} // namespace

// Sorts the records from keys made once per record (once per run of equal values when an
// index hands them over), rather than having the engine call the order for every comparison.
SortRead readSortedKeys(sqlite3* handle, const QString& table, const QString& field, bool descending, int expected,
                        std::vector<qint64>& rows)
{
    const EngineCalls& engine = engineCalls();
    // Row numbers are kept counted from the first one, in 32 bits; a table whose numbers
    // spread wider is left to the engine.
    const qint64 firstRow = numberFrom(handle, QStringLiteral("SELECT min(rowid) FROM %1").arg(table), 0, 0);
    const qint64 lastRow = numberFrom(handle, QStringLiteral("SELECT max(rowid) FROM %1").arg(table), 0, 0);
    if (lastRow < firstRow || quint64(lastRow) - quint64(firstRow) > 0xFFFFFFFFull)
        return SortRead::NotHere;

    sqlite3_stmt* statement = nullptr;
    const QByteArray sql = QStringLiteral("SELECT rowid, %1 FROM %2").arg(field, table).toUtf8();
    if (engine.prepare(handle, sql.constData(), int(sql.size()), &statement, nullptr) != SQLITE_OK) {
        engine.finalize(statement);
        return SortRead::Failed;
    }
    std::vector<Entry> entries;
    entries.reserve(std::size_t(std::max(expected, 0)));
    std::string rest;
    std::string key;
    // Read through an index, equal values come one after the other: the key is made once.
    std::string lastText;
    bool lastWasText = false;
    int rc;
    while ((rc = engine.step(statement)) == SQLITE_ROW) {
        const quint32 row = quint32(quint64(engine.columnInt64(statement, 0)) - quint64(firstRow));
        const int type = engine.columnType(statement, 1);
        if (type == SQLITE_TEXT) {
            const auto* text = reinterpret_cast<const char*>(engine.columnText(statement, 1));
            const std::size_t size = std::size_t(engine.columnBytes(statement, 1));
            if (lastWasText && size == lastText.size() && std::memcmp(text, lastText.data(), size) == 0) {
                entries.push_back({entries.back().head, row, entries.back().tail});
                continue;
            }
            lastText.assign(text, size);
        }
        lastWasText = type == SQLITE_TEXT;
        key.clear();
        appendKey(engine, statement, type, key);
        Entry entry;
        if (!entryOf(key, row, rest, entry)) {
            engine.finalize(statement);
            return SortRead::NotHere;
        }
        entries.push_back(entry);
    }
    engine.finalize(statement);
    if (rc != SQLITE_DONE)
        return SortRead::Failed;
    sortEntries(entries, rest, descending);
    rows.clear();
    rows.reserve(entries.size());
    for (const Entry& e : entries)
        rows.push_back(firstRow + qint64(e.row));
    return SortRead::Sorted;
}

} // namespace ItalianOrderRead
