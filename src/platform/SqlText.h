#pragma once

#include <QString>

// The pieces of SQL text the database layer reads back.
namespace SqlText {

// "SELECT * FROM table rest" or a bare table name.
bool parseSource(const QString& source, QString& table, QString& tail);
// A name without its brackets or quotes.
QString unquote(const QString& name);

} // namespace SqlText
