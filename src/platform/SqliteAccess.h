#pragma once

#include <QLatin1StringView>
#include <QSqlDatabase>
#include <QString>

#include <sqlite3.h>

class QSqlError;

// The database layer's access to the engine itself, beside Qt's driver: the driver's handle,
// the engine's calls taken from the library the driver loaded, and the engine's answers in
// the archive's terms.
namespace SqliteAccess {

// The Italian order, as the engine calls it.
int collate(void*, int lengthA, const void* a, int lengthB, const void* b);
// The engine's handle of an open connection; null when the driver is not SQLite's.
sqlite3* handleOf(const QSqlDatabase& db);
// Why a change of the file at path cannot be made.
QString readOnlyText(const QString& path);
// The engine's answer in the archive's terms (DbErrorNumber).
int numberFor(const QSqlError& error);
bool fileIdentity(const QString& path, quint64& device, quint64& inode);
// A name for a new connection, unique in the process.
QString connectionName(QLatin1StringView kind);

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

const EngineCalls& engineCalls();

// One number the engine answers for sql, or fallback.
qint64 numberFrom(sqlite3* handle, const QString& sql, int column, qint64 fallback);

} // namespace SqliteAccess
