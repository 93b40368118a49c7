/*
 * Links Qt's SQL driver and the SQLite library. It takes the raw handle out of the driver, looks
 * up the engine's functions once at run time, and turns error codes and file identities into the
 * archive's terms. It also reads one integer quickly through a prepared statement. numberFrom
 * calls the looked-up functions directly, so it relies on engineCalls() having found them.
 */
#include "platform/SqliteAccess.h"

#include "platform/DbEngine.h"
#include "platform/ItalianCollation.h"
#include "platform/LoadedLibrary.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QUuid>

namespace SqliteAccess {

// This has the shape of an SQLite collation callback, and the user-data argument is ignored. The
// lengths are byte counts, because the UTF-8 texts passed in need not end in a null.
int collate(void*, int lengthA, const void* a, int lengthB, const void* b)
{
    return ItalianCollation::compareUtf8(static_cast<const char*>(a), lengthA, static_cast<const char*>(b), lengthB);
}

sqlite3* handleOf(const QSqlDatabase& db)
{
    const QVariant v = db.driver()->handle();
    // Only the SQLite driver hands over a QVariant whose type is named "sqlite3*". Any other
    // driver, or an invalid handle, gives null.
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

QString readOnlyText(const QString& path)
{
    return QStringLiteral("Il file %1 o la sua cartella sono in sola lettura: le modifiche non si possono registrare.")
        .arg(QFileInfo(path).fileName());
}

// Qt hands over SQLite's result code as text.
int numberFor(const QSqlError& error)
{
    bool ok = false;
    // Extended result codes keep the primary code in the low byte. For example,
    // SQLITE_BUSY_RECOVERY (261) & 0xFF gives SQLITE_BUSY (5). Empty or non-numeric text maps to
    // Failed.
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
    // device and inode are left untouched when the identity cannot be read.
    if (!fileIdentityOf(QFile::encodeName(path), identity))
        return false;
    device = identity.device;
    inode = identity.inode;
    return true;
}

// Qt keeps its connections by name in one list for the whole process: each database opened
// takes a name of its own, unique whoever else opens one meanwhile, on whatever thread.
QString connectionName(QLatin1StringView kind)
{
    // The name is the kind followed by the 36 characters of a random UUID.
    return kind + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

const EngineCalls& engineCalls()
{
    // The static is built once, on first call, and C++ makes that initialisation safe across
    // threads. If any single lookup fails, the whole set is reset, so either every pointer is set
    // or none is.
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

qint64 numberFrom(sqlite3* handle, const QString& sql, int column, qint64 fallback)
{
    const EngineCalls& engine = engineCalls();
    sqlite3_stmt* statement = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    qint64 n = fallback;
    // Only the first row is read. n stays at fallback when preparing fails, no row comes back, or
    // the column is NULL.
    if (engine.prepare(handle, utf8.constData(), int(utf8.size()), &statement, nullptr) == SQLITE_OK
        && engine.step(statement) == SQLITE_ROW && engine.columnType(statement, column) != SQLITE_NULL)
        n = engine.columnInt64(statement, column);
    // sqlite3_finalize does nothing on a null statement, so it is called even when preparing
    // failed.
    engine.finalize(statement);
    return n;
}

} // namespace SqliteAccess
