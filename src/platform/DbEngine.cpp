#include "platform/DbEngine.h"

#include "platform/ItalianCollation.h"
#include "platform/LoadedLibrary.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

int collate(void*, int lengthA, const void* a, int lengthB, const void* b)
{
    return ItalianCollation::compareUtf8(static_cast<const char*>(a), lengthA, static_cast<const char*>(b), lengthB);
}

sqlite3* handleOf(const QSqlDatabase& db)
{
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

// Why a change of the file at path cannot be made.
QString readOnlyText(const QString& path)
{
    return QStringLiteral("Il file %1 o la sua cartella sono in sola lettura: le modifiche non si possono registrare.")
        .arg(QFileInfo(path).fileName());
}

// The engine's answer in the archive's terms. Qt hands over SQLite's result code as text.
int numberFor(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xFF;
    if (!ok)
        return DbErrorNumber::Failed;
    switch (code) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return DbErrorNumber::FileLocked;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return DbErrorNumber::NotADatabase;
    case SQLITE_READONLY: return DbErrorNumber::ReadOnly;
    case SQLITE_FULL: return DbErrorNumber::DiskFull;
    case SQLITE_CANTOPEN: return DbErrorNumber::FileNotFound;
    default: return DbErrorNumber::Failed;
    }
}

bool fileIdentity(const QString& path, quint64& device, quint64& inode)
{
    FileIdentity identity;
    if (!fileIdentityOf(QFile::encodeName(path), identity))
        return false;
    device = identity.device;
    inode = identity.inode;
    return true;
}

int connectionCounter = 0;

// The engine's library comes with Qt's driver, which loads it with the first connection. The
// two calls made on the driver's handle are taken from that same library when first needed,
// so the program does not load it at start-up; null when the driver brought no such library.
struct EngineCalls
{
    decltype(&sqlite3_create_collation_v2) createCollation = nullptr;
    decltype(&sqlite3_db_readonly) readOnly = nullptr;
    // For reading one column of every record quickly, to sort in the Italian order.
    decltype(&sqlite3_prepare_v2) prepare = nullptr;
    decltype(&sqlite3_step) step = nullptr;
    decltype(&sqlite3_finalize) finalize = nullptr;
    decltype(&sqlite3_column_type) columnType = nullptr;
    decltype(&sqlite3_column_int64) columnInt64 = nullptr;
    decltype(&sqlite3_column_double) columnDouble = nullptr;
    decltype(&sqlite3_column_text) columnText = nullptr;
    decltype(&sqlite3_column_blob) columnBlob = nullptr;
    decltype(&sqlite3_column_bytes) columnBytes = nullptr;
};

const EngineCalls& engineCalls()
{
    static const EngineCalls calls = [] {
        EngineCalls c;
        const char* const Library = "libsqlite3.so.0";
        c.createCollation = reinterpret_cast<decltype(c.createCollation)>(
            loadedFunction(Library, "sqlite3_create_collation_v2"));
        c.readOnly = reinterpret_cast<decltype(c.readOnly)>(loadedFunction(Library, "sqlite3_db_readonly"));
        c.prepare = reinterpret_cast<decltype(c.prepare)>(loadedFunction(Library, "sqlite3_prepare_v2"));
        c.step = reinterpret_cast<decltype(c.step)>(loadedFunction(Library, "sqlite3_step"));
        c.finalize = reinterpret_cast<decltype(c.finalize)>(loadedFunction(Library, "sqlite3_finalize"));
        c.columnType = reinterpret_cast<decltype(c.columnType)>(loadedFunction(Library, "sqlite3_column_type"));
        c.columnInt64 = reinterpret_cast<decltype(c.columnInt64)>(loadedFunction(Library, "sqlite3_column_int64"));
        c.columnDouble = reinterpret_cast<decltype(c.columnDouble)>(loadedFunction(Library, "sqlite3_column_double"));
        c.columnText = reinterpret_cast<decltype(c.columnText)>(loadedFunction(Library, "sqlite3_column_text"));
        c.columnBlob = reinterpret_cast<decltype(c.columnBlob)>(loadedFunction(Library, "sqlite3_column_blob"));
        c.columnBytes = reinterpret_cast<decltype(c.columnBytes)>(loadedFunction(Library, "sqlite3_column_bytes"));
        if (!c.createCollation || !c.readOnly || !c.prepare || !c.step || !c.finalize || !c.columnType || !c.columnInt64
            || !c.columnDouble || !c.columnText || !c.columnBlob || !c.columnBytes)
            c = EngineCalls();
        return c;
    }();
    return calls;
}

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

// How a recordset in the Italian order was read.
enum class SortRead {
    Sorted,
    NotHere, // left to the engine's own ORDER BY
    Failed   // the engine failed; its message is then in the connection's error
};

// One number the engine answers for sql, or fallback.
qint64 numberFrom(sqlite3* handle, const QString& sql, int column, qint64 fallback)
{
    const EngineCalls& engine = engineCalls();
    sqlite3_stmt* statement = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    qint64 n = fallback;
    if (engine.prepare(handle, utf8.constData(), int(utf8.size()), &statement, nullptr) == SQLITE_OK
        && engine.step(statement) == SQLITE_ROW && engine.columnType(statement, column) != SQLITE_NULL)
        n = engine.columnInt64(statement, column);
    engine.finalize(statement);
    return n;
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
    // Each record in 16 bytes: the first eight bytes of its key as a number, its row number
    // counted from the first, and the rest of its key: the key's length when it has no more
    // than eight bytes, else 9 + where the rest lies in one shared buffer (its length, then
    // its bytes). Most keys fit in the number.
    struct Entry
    {
        quint64 head;
        quint32 row;
        quint32 tail;
    };
    static_assert(sizeof(Entry) == 16);
    constexpr quint32 Short = 8;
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
        if (type == SQLITE_TEXT && lastWasText) {
            const auto* text = reinterpret_cast<const char*>(engine.columnText(statement, 1));
            const std::size_t size = std::size_t(engine.columnBytes(statement, 1));
            if (size == lastText.size() && std::memcmp(text, lastText.data(), size) == 0) {
                entries.push_back({entries.back().head, row, entries.back().tail});
                continue;
            }
        }
        lastWasText = false;
        key.clear();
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
            const int size = engine.columnBytes(statement, 1);
            ItalianCollation::appendSortKey(text, size, key);
            lastText.assign(text, std::size_t(size));
            lastWasText = true;
            break;
        }
        default: {
            key += '\3';
            const auto* blob = static_cast<const char*>(engine.columnBlob(statement, 1));
            key.append(blob, std::size_t(engine.columnBytes(statement, 1)));
            break;
        }
        }
        quint64 head = 0;
        for (std::size_t i = 0; i < Short; ++i)
            head = (head << 8) | (i < key.size() ? quint64(uchar(key[i])) : 0);
        quint32 tail = quint32(key.size());
        if (key.size() > Short) {
            const quint32 length = quint32(key.size() - Short);
            if (rest.size() + sizeof length + length > 0xFFFFFFFFull - Short - 1) {
                engine.finalize(statement);
                return SortRead::NotHere;
            }
            tail = Short + 1 + quint32(rest.size());
            rest.append(reinterpret_cast<const char*>(&length), sizeof length);
            rest.append(key, Short, length);
        }
        entries.push_back({head, row, tail});
    }
    engine.finalize(statement);
    if (rc != SQLITE_DONE)
        return SortRead::Failed;
    // Keys padded with zeros to eight bytes still sort right: a key that is no longer than
    // eight bytes and has the same first eight as another is the start of it, so it sorts
    // first (the plain text before its accented twin). Equal keys go by row number.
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
    rows.clear();
    rows.reserve(entries.size());
    for (const Entry& e : entries)
        rows.push_back(firstRow + qint64(e.row));
    return SortRead::Sorted;
}

// "SELECT * FROM table rest" or a bare table name.
bool parseSource(const QString& source, QString& table, QString& tail)
{
    static const QRegularExpression select(
        QStringLiteral(R"(^\s*SELECT\s+\*\s+FROM\s+(\[[^\]]+\]|"(?:[^"]|"")+"|[\p{L}_][\p{L}\p{N}_]*)(.*)$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression bare(
        QStringLiteral(R"(^\s*(\[[^\]]+\]|"(?:[^"]|"")+"|[\p{L}_][\p{L}\p{N}_]*)\s*$)"));
    QRegularExpressionMatch m = select.match(source);
    if (m.hasMatch()) {
        table = m.captured(1);
        tail = m.captured(2).trimmed();
        while (tail.endsWith(';'))
            tail.chop(1);
        return true;
    }
    m = bare.match(source);
    if (m.hasMatch()) {
        table = m.captured(1);
        tail.clear();
        return true;
    }
    return false;
}

QString unquote(const QString& name)
{
    if (name.startsWith('[') && name.endsWith(']'))
        return name.mid(1, name.size() - 2);
    if (name.startsWith('"') && name.endsWith('"'))
        return name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return name;
}

// Declared types of the fields: "TEXT(28)" keeps the size in the file, "LONGTEXT" is a memo.
// Both give the column text affinity, so "00100" stays a text.
QString declaredType(const Field& field)
{
    if (field.Type == FieldType::Memo)
        return QStringLiteral("LONGTEXT");
    return QStringLiteral("TEXT(%1)").arg(field.Size);
}

Field fieldFromDeclaration(const QString& name, const QString& declared)
{
    static const QRegularExpression sized(QStringLiteral(R"(^\s*(?:TEXT|VARCHAR|CHAR|NVARCHAR)\s*\(\s*(\d+)\s*\)\s*$)"),
                                          QRegularExpression::CaseInsensitiveOption);
    Field f;
    f.Name = name;
    const QRegularExpressionMatch m = sized.match(declared);
    if (m.hasMatch()) {
        f.Type = FieldType::Text;
        f.Size = m.captured(1).toInt();
    } else if (declared.compare(QLatin1String("LONGTEXT"), Qt::CaseInsensitive) == 0
               || declared.compare(QLatin1String("MEMO"), Qt::CaseInsensitive) == 0
               || declared.compare(QLatin1String("TEXT"), Qt::CaseInsensitive) == 0
               || declared.compare(QLatin1String("CLOB"), Qt::CaseInsensitive) == 0) {
        f.Type = FieldType::Memo;
        f.Size = 0;
    } else {
        f.Type = 0; // a type the archive does not use
        f.Size = 0;
    }
    return f;
}

} // namespace

DbError::DbError(int number, const QString& text)
    : m_number(number)
    , m_text(text)
    , m_what(QStringLiteral("%1 %2").arg(number).arg(text).toUtf8())
{
}

// ---------------------------------------------------------------------------------------------
// Engine

namespace DBEngine {

QString quoteName(const QString& name)
{
    // Square brackets name a field or nothing; a double-quoted name that matches no field
    // would be taken for a text constant instead.
    if (!name.contains(']'))
        return '[' + name + ']';
    QString quoted = name;
    quoted.replace('"', QStringLiteral("\"\""));
    return '"' + quoted + '"';
}

QString collated(const QString& name)
{
    return quoteName(name) + QStringLiteral(" COLLATE ") + QLatin1String(ItalianCollation::Name);
}

bool isHeldElsewhere(const QString& name)
{
    const QString path = QFileInfo(name).absoluteFilePath();
    if (!QFileInfo(path).isFile())
        return false;
    bool held = false;
    const QString cn = QStringLiteral("pv_probe_%1").arg(++connectionCounter);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), cn);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=0"));
        db.setDatabaseName(QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"))
                           + QStringLiteral("?mode=ro"));
        if (db.open()) {
            QSqlQuery q(db);
            // Reading the first page needs a shared lock, which an exclusive holder refuses.
            if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
                held = numberFor(q.lastError()) == DbErrorNumber::FileLocked;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(cn);
    return held;
}

bool removeDatabaseFiles(const QString& name)
{
    const QString path = QFileInfo(name).absoluteFilePath();
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    return QFile::remove(path) || !QFileInfo::exists(path);
}

std::unique_ptr<Database> CreateDatabase(const QString& name, const QString& locale, DbError* error)
{
    auto refuse = [&](int number, const QString& text) -> std::unique_ptr<Database> {
        if (error)
            *error = DbError(number, text);
        return nullptr;
    };
    // Every archive sorts in the general order; other locale texts are not offered.
    if (!locale.startsWith(QLatin1String(";LANGID=")))
        return refuse(DbErrorNumber::Failed, QStringLiteral("Impostazioni locali non valide"));
    const QString path = QFileInfo(name).absoluteFilePath();
    if (QFileInfo::exists(path))
        return refuse(DbErrorNumber::AlreadyExists, QStringLiteral("Il database esiste già"));
    try {
        std::unique_ptr<Database> db = Database::connect(path, true, false);
        QSqlQuery q(db->connection());
        // Writes the file's first page now, so that a folder that cannot be written fails here.
        if (!q.exec(QStringLiteral("PRAGMA application_id = 1347572273"))
            || !q.exec(QStringLiteral("PRAGMA user_version = 1"))) {
            const QSqlError e = q.lastError();
            q.finish();
            db->Close();
            removeDatabaseFiles(path);
            return refuse(numberFor(e), e.text());
        }
        q.finish();
        fileIdentity(path, db->m_device, db->m_inode);
        return db;
    } catch (const DbError& e) {
        // SQLite may have made an empty file before it failed.
        if (QFileInfo(path).size() == 0)
            removeDatabaseFiles(path);
        return refuse(e.number(), e.text());
    }
}

std::unique_ptr<Database> OpenDatabase(const QString& name, bool exclusive, bool readOnly)
{
    const QString path = QFileInfo(name).absoluteFilePath();
    if (!QFileInfo(path).isFile())
        throw DbError(DbErrorNumber::FileNotFound, QStringLiteral("File non trovato: %1").arg(name));
    // The engine would take an empty file for an empty database and write into it.
    if (QFileInfo(path).size() == 0)
        throw DbError(DbErrorNumber::NotADatabase, QStringLiteral("Il file %1 è vuoto").arg(name));
    std::unique_ptr<Database> db = Database::connect(path, false, readOnly);
    QSqlQuery q(db->connection());
    auto run = [&](const QString& sql) {
        if (!q.exec(sql)) {
            const QSqlError e = q.lastError();
            q.finish();
            db->Close();
            throw DbError(numberFor(e), e.text());
        }
        q.finish();
    };
    if (exclusive) {
        // The lock taken by a write is kept until the connection closes.
        run(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
        if (readOnly || db->m_readOnly) {
            run(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        } else {
            run(QStringLiteral("BEGIN EXCLUSIVE"));
            run(QStringLiteral("COMMIT"));
        }
    }
    // Reading the schema tells a database from any other file.
    run(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    fileIdentity(path, db->m_device, db->m_inode);
    return db;
}

} // namespace DBEngine

// ---------------------------------------------------------------------------------------------
// Database

Database::Database(const QString& connectionName, const QString& path)
    : m_connection(connectionName)
    , m_path(path)
{
}

std::unique_ptr<Database> Database::connect(const QString& path, bool create, bool readOnly)
{
    const QString cn = QStringLiteral("pv_db_%1").arg(++connectionCounter);
    std::unique_ptr<Database> db(new Database(cn, path));
    QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), cn);
    // A URI with mode=rw opens an existing file only: a missing file is never created here.
    const QString mode = readOnly ? QStringLiteral("ro") : create ? QStringLiteral("rwc") : QStringLiteral("rw");
    c.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=0"));
    c.setDatabaseName(QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"))
                      + QStringLiteral("?mode=") + mode);
    if (!c.open()) {
        const QSqlError e = c.lastError();
        c = QSqlDatabase();
        db->Close();
        const int n = numberFor(e);
        throw DbError(n == DbErrorNumber::Failed ? DbErrorNumber::FileNotFound : n, e.text());
    }
    sqlite3* h = handleOf(c);
    const EngineCalls& engine = engineCalls();
    if (!h || !engine.createCollation
        || engine.createCollation(h, ItalianCollation::Name, SQLITE_UTF8, nullptr, collate, nullptr) != SQLITE_OK) {
        c = QSqlDatabase();
        db->Close();
        throw DbError(DbErrorNumber::Failed, QStringLiteral("Ordinamento non disponibile"));
    }
    db->m_readOnly = readOnly || engine.readOnly(h, "main") == 1;
    return db;
}

Database::~Database()
{
    Close();
}

QSqlDatabase Database::connection() const
{
    return QSqlDatabase::database(m_connection, false);
}

bool Database::isOpen() const
{
    return !m_connection.isEmpty() && connection().isOpen();
}

void Database::Close()
{
    for (Recordset* rs : std::as_const(m_recordsets))
        rs->detach();
    m_recordsets.clear();
    if (m_connection.isEmpty())
        return;
    {
        QSqlDatabase c = connection();
        if (c.isOpen()) {
            if (m_inTransaction)
                c.rollback();
            c.close();
        }
    }
    QSqlDatabase::removeDatabase(m_connection);
    m_connection.clear();
    m_inTransaction = false;
}

void Database::fail(const QSqlError& error) const
{
    int number = numberFor(error);
    // A write that cannot make its journal beside a file that is still there meets a folder
    // that cannot be written.
    if (number == DbErrorNumber::FileNotFound && QFileInfo::exists(m_path))
        number = DbErrorNumber::ReadOnly;
    if (number == DbErrorNumber::ReadOnly)
        throw DbError(number, readOnlyText(m_path));
    if (number == DbErrorNumber::DiskFull)
        throw DbError(number,
                      QStringLiteral("Il disco che contiene %1 è pieno: le modifiche non si possono registrare.")
                          .arg(QFileInfo(m_path).fileName()));
    throw DbError(number, error.text());
}

void Database::checkFile() const
{
    if (!isOpen())
        throw DbError(DbErrorNumber::NoCurrentRecord, QStringLiteral("Nessun database aperto"));
    quint64 device = 0, inode = 0;
    if (!fileIdentity(m_path, device, inode) || device != m_device || inode != m_inode)
        throw DbError(DbErrorNumber::FileGone, QStringLiteral("Il file %1 è stato rimosso o sostituito").arg(m_path));
}

QString Database::damage() const
{
    if (!isOpen())
        throw DbError(DbErrorNumber::Failed, QStringLiteral("Nessun database aperto"));
    QSqlQuery q(connection());
    q.setForwardOnly(true);
    // A page the engine cannot even read fails the check itself.
    if (!q.exec(QStringLiteral("PRAGMA quick_check(1)")))
        return q.lastError().text();
    const QString first = q.next() ? q.value(0).toString() : QStringLiteral("nessuna risposta");
    return first == QLatin1String("ok") ? QString() : first;
}

int Database::dropOwnCollation()
{
    if (!isOpen())
        throw DbError(DbErrorNumber::Failed, QStringLiteral("Nessun database aperto"));
    QSqlDatabase c = connection();
    QSqlQuery q(c);
    q.setForwardOnly(true);
    auto run = [&](const QString& sql) {
        if (!q.exec(sql)) {
            const QSqlError e = q.lastError();
            q.finish();
            if (c.isOpen() && !m_inTransaction)
                c.rollback();
            fail(e);
        }
    };
    // The tables whose definition names the order, or that have an index naming it.
    QStringList tables;
    run(QStringLiteral("SELECT DISTINCT tbl_name FROM sqlite_master WHERE type IN ('table', 'index') "
                       "AND sql LIKE '%COLLATE%%1%' ORDER BY rowid")
            .arg(QLatin1String(ItalianCollation::Name)));
    while (q.next())
        tables << q.value(0).toString();
    q.finish();
    if (tables.isEmpty())
        return 0;
    // A file opened only for reading keeps its definitions; the program's own queries name
    // the order, so it is still read as before.
    if (m_readOnly)
        throw DbError(DbErrorNumber::ReadOnly, readOnlyText(m_path));
    if (m_inTransaction)
        throw DbError(DbErrorNumber::Failed, QStringLiteral("Transazione già in corso"));
    checkFile();
    if (!c.transaction())
        fail(c.lastError());
    for (const QString& table : std::as_const(tables)) {
        const QString quoted = DBEngine::quoteName(table);
        QStringList columns, names, keys;
        run(QStringLiteral("PRAGMA table_info(%1)").arg(quoted));
        QList<std::pair<int, QString>> keyOrder;
        while (q.next()) {
            const QString name = DBEngine::quoteName(q.value(1).toString());
            QString column = name;
            if (!q.value(2).toString().isEmpty())
                column += ' ' + q.value(2).toString();
            if (q.value(3).toInt() != 0)
                column += QStringLiteral(" NOT NULL");
            if (!q.value(4).isNull())
                column += QStringLiteral(" DEFAULT ") + q.value(4).toString();
            if (q.value(5).toInt() > 0)
                keyOrder.append({q.value(5).toInt(), name});
            columns << column;
            names << name;
        }
        q.finish();
        std::sort(keyOrder.begin(), keyOrder.end());
        for (const auto& key : std::as_const(keyOrder))
            keys << key.second;
        if (!keys.isEmpty())
            columns << QStringLiteral("PRIMARY KEY (%1)").arg(keys.join(QStringLiteral(", ")));

        // Its own indexes (not those the engine makes for keys), rebuilt in the standard order.
        QStringList indexes;
        run(QStringLiteral(
                "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL AND tbl_name = '%1' "
                "ORDER BY rowid")
                .arg(QString(table).replace('\'', QStringLiteral("''"))));
        QStringList indexNames;
        while (q.next())
            indexNames << q.value(0).toString();
        q.finish();
        for (const QString& index : std::as_const(indexNames)) {
            bool unique = false;
            run(QStringLiteral("PRAGMA index_list(%1)").arg(quoted));
            while (q.next())
                if (q.value(1).toString() == index)
                    unique = q.value(2).toInt() != 0;
            q.finish();
            QStringList covered;
            run(QStringLiteral("PRAGMA index_info(%1)").arg(DBEngine::quoteName(index)));
            while (q.next())
                covered << DBEngine::quoteName(q.value(2).toString());
            q.finish();
            indexes << QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                           .arg(unique ? QStringLiteral("UNIQUE ") : QString(), DBEngine::quoteName(index), quoted,
                                covered.join(QStringLiteral(", ")));
        }

        const QString fresh = DBEngine::quoteName(table + QStringLiteral("_pv_nuova"));
        const QString list = names.join(QStringLiteral(", "));
        run(QStringLiteral("CREATE TABLE %1 (%2)").arg(fresh, columns.join(QStringLiteral(", "))));
        run(QStringLiteral("INSERT INTO %1 (rowid, %2) SELECT rowid, %2 FROM %3").arg(fresh, list, quoted));
        run(QStringLiteral("DROP TABLE %1").arg(quoted));
        run(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(fresh, quoted));
        for (const QString& sql : std::as_const(indexes))
            run(sql);
    }
    q.finish();
    if (!c.commit()) {
        const QSqlError e = c.lastError();
        c.rollback();
        fail(e);
    }
    return int(tables.size());
}

void Database::BeginTrans()
{
    checkFile();
    QSqlDatabase c = connection();
    if (m_inTransaction || !c.transaction())
        fail(c.lastError());
    m_inTransaction = true;
}

void Database::CommitTrans()
{
    QSqlDatabase c = connection();
    if (!m_inTransaction)
        throw DbError(DbErrorNumber::Failed, QStringLiteral("Nessuna transazione in corso"));
    if (!c.commit())
        fail(c.lastError());
    m_inTransaction = false;
}

void Database::Rollback()
{
    QSqlDatabase c = connection();
    if (!m_inTransaction)
        throw DbError(DbErrorNumber::Failed, QStringLiteral("Nessuna transazione in corso"));
    m_inTransaction = false;
    if (!c.rollback())
        fail(c.lastError());
    for (Recordset* rs : std::as_const(m_recordsets))
        rs->Requery();
}

std::unique_ptr<Recordset> Database::OpenRecordset(const QString& source)
{
    if (!isOpen())
        throw DbError(DbErrorNumber::NoCurrentRecord, QStringLiteral("Nessun database aperto"));
    QString table, tail;
    if (!parseSource(source, table, tail))
        throw DbError(DbErrorNumber::Failed, QStringLiteral("Origine dei record non valida: %1").arg(source));
    std::unique_ptr<Recordset> rs(new Recordset(this, table, tail));
    m_recordsets.append(rs.get());
    rs->Requery();
    return rs;
}

// --- table definitions ---

void Database::TableDefCollection::Append(const TableDef& table)
{
    Database* db = m_database;
    if (!db->isOpen())
        throw DbError(DbErrorNumber::Failed, QStringLiteral("Nessun database aperto"));
    if (table.Name.isEmpty() || table.Fields.isEmpty())
        throw DbError(DbErrorNumber::BadDefinition, QStringLiteral("Tabella senza nome o senza campi"));
    QStringList columns;
    for (const Field& f : table.Fields) {
        if (f.Name.isEmpty() || (f.Type != FieldType::Text && f.Type != FieldType::Memo)
            || (f.Type == FieldType::Text && (f.Size < 1 || f.Size > 255)))
            throw DbError(DbErrorNumber::BadDefinition, QStringLiteral("Campo non valido: %1").arg(f.Name));
        // Standard types only: the Italian order is applied by the queries that need it.
        columns << DBEngine::quoteName(f.Name) + ' ' + declaredType(f);
    }
    QStringList statements;
    statements << QStringLiteral("CREATE TABLE %1 (%2)").arg(DBEngine::quoteName(table.Name), columns.join(", "));
    for (const Index& i : table.Indexes) {
        // The archive's tables keep no primary key of their own; the row number is the key.
        const bool known = std::any_of(table.Fields.cbegin(), table.Fields.cend(), [&](const Field& f) {
            return f.Name.compare(i.Fields, Qt::CaseInsensitive) == 0;
        });
        if (i.Name.isEmpty() || !known || i.Primary)
            throw DbError(DbErrorNumber::BadDefinition, QStringLiteral("Indice non valido: %1").arg(i.Name));
        statements << QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                          .arg(i.Unique ? QStringLiteral("UNIQUE ") : QString(), DBEngine::quoteName(i.Name),
                               DBEngine::quoteName(table.Name), DBEngine::quoteName(i.Fields));
    }
    // The table and its indexes are written together or not at all.
    QSqlDatabase c = db->connection();
    const bool own = !db->m_inTransaction;
    if (own && !c.transaction())
        db->fail(c.lastError());
    QSqlQuery q(c);
    for (const QString& sql : std::as_const(statements)) {
        if (!q.exec(sql)) {
            const QSqlError e = q.lastError();
            q.finish();
            if (own)
                c.rollback();
            throw DbError(numberFor(e) == DbErrorNumber::Failed ? DbErrorNumber::BadDefinition : numberFor(e),
                          e.text());
        }
    }
    q.finish();
    if (own && !c.commit()) {
        const QSqlError e = c.lastError();
        c.rollback();
        db->fail(e);
    }
}

TableDef Database::TableDefCollection::operator()(const QString& name) const
{
    Database* db = m_database;
    if (!db->isOpen())
        throw DbError(DbErrorNumber::Failed, QStringLiteral("Nessun database aperto"));
    QSqlQuery q(db->connection());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"));
    q.addBindValue(name);
    if (!q.exec())
        db->fail(q.lastError());
    if (!q.next())
        throw DbError(DbErrorNumber::TableNotFound, QStringLiteral("Tabella %1 non trovata").arg(name));
    TableDef t;
    t.Name = q.value(0).toString();
    q.finish();

    if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(DBEngine::quoteName(t.Name))))
        db->fail(q.lastError());
    while (q.next())
        t.Fields << fieldFromDeclaration(q.value(1).toString(), q.value(2).toString());
    q.finish();

    QList<QPair<QString, bool>> unique;
    if (!q.exec(QStringLiteral("PRAGMA index_list(%1)").arg(DBEngine::quoteName(t.Name))))
        db->fail(q.lastError());
    QHash<QString, QPair<bool, bool>> flags; // name -> unique, primary
    while (q.next())
        flags.insert(q.value(1).toString(), {q.value(2).toInt() != 0, q.value(3).toString() == QLatin1String("pk")});
    q.finish();

    // The indexes in the order they were written.
    q.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ? ORDER BY rowid"));
    q.addBindValue(t.Name);
    if (!q.exec())
        db->fail(q.lastError());
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    q.finish();
    for (const QString& indexName : std::as_const(names)) {
        Index i;
        i.Name = indexName;
        i.Unique = flags.value(indexName).first;
        i.Primary = flags.value(indexName).second;
        if (!q.exec(QStringLiteral("PRAGMA index_info(%1)").arg(DBEngine::quoteName(indexName))))
            db->fail(q.lastError());
        QStringList covered;
        while (q.next())
            covered << q.value(2).toString();
        q.finish();
        i.Fields = covered.join(';');
        t.Indexes << i;
    }
    return t;
}

QStringList Database::TableDefCollection::names() const
{
    QStringList result;
    if (!m_database->isOpen())
        return result;
    QSqlQuery q(m_database->connection());
    if (q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid")))
        while (q.next())
            result << q.value(0).toString();
    return result;
}

// ---------------------------------------------------------------------------------------------
// Recordset

Recordset::Recordset(Database* database, const QString& table, const QString& tail)
    : m_database(database)
    , m_table(table)
    , m_tail(tail)
{
}

Recordset::~Recordset()
{
    if (m_database)
        m_database->m_recordsets.removeOne(this);
}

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
    return m_database && !m_currentDeleted && m_position >= 0 && m_position < int(m_keys.size());
}

int Recordset::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void Recordset::Requery()
{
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
    if (handle && parseItalianOrder(m_tail, field, descending)) {
        // Read again, the table keeps about as many records as it had.
        int expected = int(m_keys.size());
        QString index, collation;
        // Through an index the row numbers are kept as they come: no count is needed first.
        if (!descending && indexInOrder(m_database->connection(), m_table, unquote(field), index, collation))
            read = readThroughIndex(handle, m_table, field, index, collation, expected, keys);
        if (read == SortRead::NotHere) {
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
            while (q.next()) {
            }
            if (q.lastError().isValid())
                m_database->fail(q.lastError());
            q.finish();
            throw DbError(DbErrorNumber::Failed, QStringLiteral("Impossibile leggere i record"));
        }
    }
    if (read != SortRead::Sorted) {
        keys.clear();
        if (!q.exec(QStringLiteral("SELECT rowid FROM %1 %2").arg(m_table, m_tail)))
            m_database->fail(q.lastError());
        while (q.next())
            keys.push_back(q.value(0).toLongLong());
        q.finish();
    }

    m_fields = fields;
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
    m_position = std::clamp(m_position, 0, int(m_keys.size()) - 1);
}

void Recordset::MovePrevious()
{
    requireOpen();
    if (m_keys.empty())
        throw DbError(DbErrorNumber::NoCurrentRecord, QStringLiteral("Nessun record corrente"));
    m_editMode = EditMode::None;
    --m_position;
    m_currentDeleted = false;
    m_position = std::clamp(m_position, 0, int(m_keys.size()) - 1);
}

QVariantList Recordset::values() const
{
    if (m_editMode == EditMode::Adding)
        return m_buffer;
    requireCurrent();
    QSqlQuery q(m_database->connection());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(m_table));
    q.addBindValue(m_keys[m_position]);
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
    return field >= 0 && field < all.size() ? all.at(field) : QVariant();
}

void Recordset::AddNew()
{
    requireOpen();
    m_positionBeforeAdd = hasCurrent() ? m_position : -1;
    m_buffer = QVariantList();
    for (int i = 0; i < m_fields.size(); ++i)
        m_buffer << QVariant();
    m_editMode = EditMode::Adding;
}

void Recordset::Edit()
{
    requireCurrent();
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
        if (!m_byKey.empty()) {
            const auto pair = std::make_pair(key, int(m_keys.size()) - 1);
            m_byKey.insert(std::lower_bound(m_byKey.begin(), m_byKey.end(), pair), pair);
        }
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
    m_keys.erase(m_keys.begin() + m_position);
    m_byKey.clear();
    m_editMode = EditMode::None;
    m_currentDeleted = true;
}

int Recordset::positionOf(qint64 key) const
{
    if (m_byKey.empty() && !m_keys.empty()) {
        m_byKey.reserve(m_keys.size());
        for (int i = 0; i < int(m_keys.size()); ++i)
            m_byKey.emplace_back(m_keys[i], i);
        std::sort(m_byKey.begin(), m_byKey.end());
    }
    const auto it = std::lower_bound(m_byKey.begin(), m_byKey.end(), std::make_pair(key, -1));
    return it != m_byKey.end() && it->first == key ? it->second : -1;
}

bool Recordset::FindFirst(const QString& criterion, const QVariantList& values)
{
    requireOpen();
    QSqlQuery q(m_database->connection());
    q.setForwardOnly(true);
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
        if (at >= 0 && (best < 0 || at < best)) {
            best = at;
            if (best == 0)
                break;
        }
    }
    q.finish();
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
    return m_keys[m_position];
}

void Recordset::setBookmark(qint64 bookmark)
{
    requireOpen();
    const int at = positionOf(bookmark);
    if (at < 0)
        throw DbError(DbErrorNumber::NoCurrentRecord, QStringLiteral("Segnalibro non valido"));
    m_editMode = EditMode::None;
    m_position = at;
    m_currentDeleted = false;
}
