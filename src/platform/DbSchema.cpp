// Table definitions: written, read back, and rewritten without the program's own order.
#include "platform/DbEngine.h"
#include "platform/ItalianCollation.h"
#include "platform/SqliteAccess.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <functional>

using namespace SqliteAccess;

namespace {

// Declared types of the fields: "TEXT(28)" keeps the size in the file, "LONGTEXT" is a memo.
// Both give the column text affinity, so "00100" stays a text.
QString declaredType(const Field& field)
{
    // Memo fields are declared LONGTEXT and every other type as TEXT with its size, so a Text
    // field of size 28 becomes "TEXT(28)"; Append only passes Text or Memo fields here.
    if (field.Type == FieldType::Memo)
        return QStringLiteral("LONGTEXT");
    return QStringLiteral("TEXT(%1)").arg(field.Size);
}

// Reverses declaredType: "TEXT(28)" gives a Text field of size 28 and "LONGTEXT" gives a Memo, so
// a table written by Append reads back with the same types.
Field fieldFromDeclaration(const QString& name, const QString& declared)
{
    // Matches a sized text type with spaces allowed anywhere and in any case, so "varchar( 40 )"
    // gives Text of size 40; a bare TEXT without a size falls through to Memo.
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
        // Any other declaration, such as INTEGER or an empty type, gets type 0, which Append
        // refuses if the definition is written back.
        f.Type = 0; // a type the archive does not use
        f.Size = 0;
    }
    return f;
}

using Run = std::function<void(const QString& sql)>;

// The tables whose definition names the program's own order, or that have an index naming it.
QStringList tablesNamingOwnOrder(QSqlQuery& q, const Run& run)
{
    QStringList tables;
    // Matches any table or index whose stored SQL has COLLATE followed somewhere later by the
    // order's name. DISTINCT keeps a table once when both a column and an index name the order,
    // and rowid gives the order in which the entries were created.
    run(QStringLiteral("SELECT DISTINCT tbl_name FROM sqlite_master WHERE type IN ('table', 'index') "
                       "AND sql LIKE '%COLLATE%%1%' ORDER BY rowid")
            .arg(QLatin1String(ItalianCollation::Name)));
    while (q.next())
        tables << q.value(0).toString();
    q.finish();
    return tables;
}

// A table's columns as declared, without any order named on them, its primary key last; and
// the columns' names.
QStringList plainColumns(QSqlQuery& q, const Run& run, const QString& quoted, QStringList& names)
{
    QStringList columns, keys;
    // table_info rows are cid, name, type, notnull, dflt_value and pk. The type column holds the
    // declared type without the column's COLLATE clause, so rebuilding the table from these rows
    // drops the order.
    run(QStringLiteral("PRAGMA table_info(%1)").arg(quoted));
    QList<std::pair<int, QString>> keyOrder;
    while (q.next()) {
        const QString name = DBEngine::quoteName(q.value(1).toString());
        QString column = name;
        if (!q.value(2).toString().isEmpty())
            column += ' ' + q.value(2).toString();
        if (q.value(3).toInt() != 0)
            column += QStringLiteral(" NOT NULL");
        // The default is the expression's text as written, so a quoted default such as 'x' stays
        // quoted.
        if (!q.value(4).isNull())
            column += QStringLiteral(" DEFAULT ") + q.value(4).toString();
        // pk is the column's 1-based place in the primary key and 0 outside it.
        if (q.value(5).toInt() > 0)
            keyOrder.append({q.value(5).toInt(), name});
        columns << column;
        names << name;
    }
    q.finish();
    // Sorting by place restores the key's order: (2, "b") and (1, "a") give PRIMARY KEY ("a",
    // "b"), written as one table constraint after the columns.
    std::sort(keyOrder.begin(), keyOrder.end());
    for (const auto& key : std::as_const(keyOrder))
        keys << key.second;
    if (!keys.isEmpty())
        columns << QStringLiteral("PRIMARY KEY (%1)").arg(keys.join(QStringLiteral(", ")));
    return columns;
}

// A table's own indexes (not those the engine makes for keys), to be made again in the
// standard order: their CREATE statements.
QStringList ownIndexes(QSqlQuery& q, const Run& run, const QString& table, const QString& quoted)
{
    QStringList indexes;
    // "sql IS NOT NULL" leaves out the indexes the engine makes for keys and unique constraints.
    // The table name is inlined as a string literal, so its single quotes are doubled.
    run(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL AND tbl_name = '%1' "
                       "ORDER BY rowid")
            .arg(QString(table).replace('\'', QStringLiteral("''"))));
    QStringList indexNames;
    while (q.next())
        indexNames << q.value(0).toString();
    q.finish();
    for (const QString& index : std::as_const(indexNames)) {
        bool unique = false;
        // index_list rows are seq, name, unique, origin and partial. The list is read again for
        // each index, and the unique flag comes from the row with the matching name.
        run(QStringLiteral("PRAGMA index_list(%1)").arg(quoted));
        while (q.next())
            if (q.value(1).toString() == index)
                unique = q.value(2).toInt() != 0;
        q.finish();
        QStringList covered;
        // index_info gives the covered columns in key order. It carries no collation, so the
        // CREATE statement built from it names no order.
        run(QStringLiteral("PRAGMA index_info(%1)").arg(DBEngine::quoteName(index)));
        while (q.next())
            covered << DBEngine::quoteName(q.value(2).toString());
        q.finish();
        indexes << QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                       .arg(unique ? QStringLiteral("UNIQUE ") : QString(), DBEngine::quoteName(index), quoted,
                            covered.join(QStringLiteral(", ")));
    }
    return indexes;
}

// Writes the table again without the order: a new table with the same columns and row
// numbers takes its name, and its indexes are made again.
void rewriteTable(QSqlQuery& q, const Run& run, const QString& table)
{
    const QString quoted = DBEngine::quoteName(table);
    QStringList names;
    // Columns and indexes are read before anything changes, because DROP TABLE removes the old
    // table's indexes with it.
    const QStringList columns = plainColumns(q, run, quoted, names);
    const QStringList indexes = ownIndexes(q, run, table, quoted);
    const QString fresh = DBEngine::quoteName(table + QStringLiteral("_pv_nuova"));
    const QString list = names.join(QStringLiteral(", "));
    run(QStringLiteral("CREATE TABLE %1 (%2)").arg(fresh, columns.join(QStringLiteral(", "))));
    // Copying rowid explicitly keeps every row's number, which serves as the archive's key.
    run(QStringLiteral("INSERT INTO %1 (rowid, %2) SELECT rowid, %2 FROM %3").arg(fresh, list, quoted));
    run(QStringLiteral("DROP TABLE %1").arg(quoted));
    // The indexes are made only after the rename, so they attach to the table under its original
    // name.
    run(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(fresh, quoted));
    for (const QString& sql : indexes)
        run(sql);
}

} // namespace

// Returns how many tables were rewritten. It returns 0 when none names the order, even for a file
// opened read-only, because the read-only and transaction checks come only after that search.
int Database::dropOwnCollation()
{
    if (!isOpen())
        throw DbError(DbErrorNumber::Failed, QStringLiteral("Nessun database aperto"));
    QSqlDatabase c = connection();
    QSqlQuery q(c);
    q.setForwardOnly(true);
    // On a failed statement the query is finished and, unless the program's own transaction is
    // open, the connection's transaction is rolled back before fail receives the error. During the
    // rewrite this undoes every table rewritten so far.
    const Run run = [&](const QString& sql) {
        if (!q.exec(sql)) {
            const QSqlError e = q.lastError();
            q.finish();
            if (c.isOpen() && !m_inTransaction)
                c.rollback();
            fail(e);
        }
    };
    const QStringList tables = tablesNamingOwnOrder(q, run);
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
    // All tables are rewritten inside one transaction, so either every table loses the order or
    // none does.
    for (const QString& table : tables)
        rewriteTable(q, run, table);
    q.finish();
    if (!c.commit()) {
        const QSqlError e = c.lastError();
        c.rollback();
        fail(e);
    }
    return int(tables.size());
}

// The whole definition is checked before anything is written. Text sizes must be 1 to 255 and Memo
// sizes are not checked. An index's Fields must equal one field's name, ignoring case, so each
// index covers a single column.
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
    // A transaction is opened and committed here only when none is already running. Inside the
    // caller's transaction, a failure leaves the rollback to the caller.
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
            // An error that numberFor classes as Failed is reported as BadDefinition; any other
            // number passes through unchanged.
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
    // The bound name is compared exactly, so a table is found only under its stored name; no match
    // throws TableNotFound.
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
    // In index_list, column 2 is the unique flag and an origin of "pk" marks the primary key's
    // index.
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
        // The index's columns are joined with ';', so an index on two columns gives "a;b".
        i.Fields = covered.join(';');
        t.Indexes << i;
    }
    return t;
}

// Returns an empty list both when no database is open and when the query fails; no error is
// raised. The names come in creation order.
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
