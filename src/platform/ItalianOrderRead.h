#pragma once

#include <QSqlDatabase>
#include <QString>

#include <sqlite3.h>

#include <vector>

// Recordsets in the Italian order read fast: through an index that gives the order, or sorted
// here from keys made once per record, rather than by the engine calling the order for every
// comparison. Same result as the engine's ORDER BY.
namespace ItalianOrderRead {

// How a recordset in the Italian order was read.
enum class SortRead {
    Sorted,
    NotHere, // left to the engine's own ORDER BY
    Failed   // the engine failed; its message is then in the connection's error
};

bool parseItalianOrder(const QString& tail, QString& field, bool& descending);
bool indexInOrder(const QSqlDatabase& c, const QString& table, const QString& field, QString& index,
                  QString& collation);
SortRead readThroughIndex(sqlite3* handle, const QString& table, const QString& field, const QString& index,
                          const QString& collation, int expected, std::vector<qint64>& rows);
SortRead readSortedKeys(sqlite3* handle, const QString& table, const QString& field, bool descending, int expected,
                        std::vector<qint64>& rows);

} // namespace ItalianOrderRead
