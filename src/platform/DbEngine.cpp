// The engine and its databases: creating and opening files, transactions, recordsets opened.
#include "platform/DbEngine.h"

#include "platform/ItalianCollation.h"
#include "platform/SqlText.h"
#include "platform/SqliteAccess.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

using namespace SqliteAccess;

// The what() text is the number and the message joined by a space, in UTF-8. For example, 3024
// with "File non trovato: a.db" gives "3024 File non trovato: a.db". It is kept as a member so the
// pointer what() returns stays valid as long as the error lives.
DbError::DbError(int number, const QString& text)
    : m_number(number)
    , m_text(text)
    , m_what(QStringLiteral("%1 %2").arg(number).arg(text).toUtf8())
{
}

// ---------------------------------------------------------------------------------------------
// Engine

namespace DBEngine {

// Example: "Cognome" becomes "[Cognome]". A name holding ']', such as a]"b, is put in double
// quotes with each '"' doubled, giving "a]""b".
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
    // Example: "Cognome" gives "[Cognome] COLLATE " followed by ItalianCollation::Name. The
    // statement only prepares on a connection where Database::connect has registered that
    // collation.
    return quoteName(name) + QStringLiteral(" COLLATE ") + QLatin1String(ItalianCollation::Name);
}

bool isHeldElsewhere(const QString& name)
{
    // A missing path or a folder answers false at once, without opening a connection.
    const QString path = QFileInfo(name).absoluteFilePath();
    if (!QFileInfo(path).isFile())
        return false;
    bool held = false;
    // The probe uses a connection of its own, so it never disturbs a Database already open on the
    // same file.
    const QString cn = connectionName(QLatin1StringView("pv_probe_"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), cn);
        // A busy timeout of 0 makes a lock held elsewhere fail the query at once instead of
        // waiting for it.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=0"));
        // The path is percent-encoded except '/', so characters such as '?', '#' or '%' in it are
        // not read as parts of the URI. The mode=ro option keeps the probe from creating or
        // writing the file.
        db.setDatabaseName(QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"))
                           + QStringLiteral("?mode=ro"));
        // Only a FileLocked error counts as held. A file that fails to open, or fails for any
        // other reason, answers false.
        if (db.open()) {
            QSqlQuery q(db);
            // Reading the first page needs a shared lock, which an exclusive holder refuses.
            if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
                held = numberFor(q.lastError()) == DbErrorNumber::FileLocked;
        }
        // The inner block ends the last QSqlDatabase copy before removeDatabase, which Qt expects
        // so that the connection is not still in use when removed.
        db.close();
    }
    QSqlDatabase::removeDatabase(cn);
    return held;
}

bool removeDatabaseFiles(const QString& name)
{
    const QString path = QFileInfo(name).absoluteFilePath();
    // The engine's side files are removed whether or not each one exists; their results are not
    // checked.
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    // Example: a path that never existed answers true, because the main file is absent afterwards.
    return QFile::remove(path) || !QFileInfo::exists(path);
}

std::unique_ptr<Database> CreateDatabase(const QString& name, const QString& locale, DbError* error)
{
    // The error is written only when the caller passed a place for it.
    auto refuse = [&](int number, const QString& text) -> std::unique_ptr<Database> {
        if (error)
            *error = DbError(number, text);
        return nullptr;
    };
    // Every archive sorts in the general order; other locale texts are not offered.
    if (!locale.startsWith(QLatin1String(";LANGID=")))
        return refuse(DbErrorNumber::Failed, QStringLiteral("Impostazioni locali non valide"));
    const QString path = QFileInfo(name).absoluteFilePath();
    // An existing file is refused before any connection is made, so it is left untouched.
    if (QFileInfo::exists(path))
        return refuse(DbErrorNumber::AlreadyExists, QStringLiteral("Il database esiste già"));
    try {
        // With create set and readOnly clear, connect opens with mode=rwc.
        std::unique_ptr<Database> db = Database::connect(path, true, false);
        QSqlQuery q(db->connection());
        // Writes the file's first page now, so that a folder that cannot be written fails here.
        if (!q.exec(QStringLiteral("PRAGMA application_id = 1347572273"))
            || !q.exec(QStringLiteral("PRAGMA user_version = 1"))) {
            const QSqlError e = q.lastError();
            q.finish();
            // The connection is closed before the files are removed, so it no longer holds them.
            db->Close();
            removeDatabaseFiles(path);
            return refuse(numberFor(e), e.text());
        }
        q.finish();
        // The file's device and inode are recorded so that checkFile can later tell whether the
        // file on disk was replaced.
        fileIdentity(path, db->m_device, db->m_inode);
        return db;
    } catch (const DbError& e) {
        // SQLite may have made an empty file before it failed.
        if (QFileInfo(path).size() == 0)
            removeDatabaseFiles(path);
        // A non-empty file is left as it is.
        return refuse(e.number(), e.text());
    }
}

std::unique_ptr<Database> OpenDatabase(const QString& name, bool exclusive, bool readOnly)
{
    const QString path = QFileInfo(name).absoluteFilePath();
    // A folder or other non-regular path counts as not found, the same as a missing file.
    if (!QFileInfo(path).isFile())
        throw DbError(DbErrorNumber::FileNotFound, QStringLiteral("File non trovato: %1").arg(name));
    // The engine would take an empty file for an empty database and write into it.
    if (QFileInfo(path).size() == 0)
        throw DbError(DbErrorNumber::NotADatabase, QStringLiteral("Il file %1 è vuoto").arg(name));
    std::unique_ptr<Database> db = Database::connect(path, false, readOnly);
    QSqlQuery q(db->connection());
    // Each statement is finished before the next one. On a failure the database is closed first,
    // so the throw leaves no connection behind; the destructor's later Close then finds no
    // connection and returns.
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
        // m_readOnly is also set when the engine itself opened the file read-only, for example a
        // file without write permission. A read-only connection cannot BEGIN EXCLUSIVE, so it
        // takes its shared lock by reading, and exclusive mode keeps that lock.
        if (readOnly || db->m_readOnly) {
            run(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        } else {
            // An empty exclusive transaction takes the write lock at once instead of at the first
            // change.
            run(QStringLiteral("BEGIN EXCLUSIVE"));
            run(QStringLiteral("COMMIT"));
        }
    }
    // Reading the schema tells a database from any other file.
    run(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    // The identity is recorded only after every check has passed.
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
    // The Database takes ownership of the connection name at once, so its Close on a failed open
    // also removes the half-made connection.
    const QString cn = connectionName(QLatin1StringView("pv_db_"));
    std::unique_ptr<Database> db(new Database(cn, path));
    QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), cn);
    // A URI with mode=rw opens an existing file only: a missing file is never created here.
    const QString mode = readOnly ? QStringLiteral("ro") : create ? QStringLiteral("rwc") : QStringLiteral("rw");
    c.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=0"));
    c.setDatabaseName(QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"))
                      + QStringLiteral("?mode=") + mode);
    if (!c.open()) {
        const QSqlError e = c.lastError();
        // Dropping this copy first lets Close remove the connection without a handle still using
        // it.
        c = QSqlDatabase();
        db->Close();
        const int n = numberFor(e);
        // A generic failure to open is reported as FileNotFound; any more specific number passes
        // through unchanged.
        throw DbError(n == DbErrorNumber::Failed ? DbErrorNumber::FileNotFound : n, e.text());
    }
    // The collation is registered on the raw SQLite handle. Without it, every collated() sort or
    // criterion would fail, so the open is refused instead.
    sqlite3* h = handleOf(c);
    const EngineCalls& engine = engineCalls();
    if (!h || !engine.createCollation
        || engine.createCollation(h, ItalianCollation::Name, SQLITE_UTF8, nullptr, collate, nullptr) != SQLITE_OK) {
        c = QSqlDatabase();
        db->Close();
        throw DbError(DbErrorNumber::Failed, QStringLiteral("Ordinamento non disponibile"));
    }
    // The engine answers 1 when it opened the main database read-only even though read-write was
    // asked.
    db->m_readOnly = readOnly || engine.readOnly(h, "main") == 1;
    return db;
}

Database::~Database()
{
    Close();
}

QSqlDatabase Database::connection() const
{
    // Passing false means fetching the connection never reopens one that was closed.
    return QSqlDatabase::database(m_connection, false);
}

bool Database::isOpen() const
{
    // After Close the name is empty, so isOpen answers false without looking the connection up.
    return !m_connection.isEmpty() && connection().isOpen();
}

// Recordsets are detached first, so that afterwards they throw instead of using a removed
// connection. A second Close only clears the already empty list and returns, and an open
// transaction is rolled back, never committed.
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
    // fail always throws; the branches only choose the number and the text.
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
    // Checking the file of a closed database throws NoCurrentRecord, not FileGone.
    if (!isOpen())
        throw DbError(DbErrorNumber::NoCurrentRecord, QStringLiteral("Nessun database aperto"));
    quint64 device = 0, inode = 0;
    // Example: if the file is deleted and a new one is saved under the same name, it has a new
    // inode, so the check throws FileGone. A file that cannot be examined at all throws FileGone
    // too.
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
    // A sound file answers the single row "ok", which becomes an empty string. A query that
    // returns no row gives "nessuna risposta".
    return first == QLatin1String("ok") ? QString() : first;
}

void Database::BeginTrans()
{
    // The file is checked first, so no transaction starts on a replaced file.
    checkFile();
    QSqlDatabase c = connection();
    // Transactions do not nest: a BEGIN while one is already open throws.
    if (m_inTransaction || !c.transaction())
        fail(c.lastError());
    m_inTransaction = true;
}

void Database::CommitTrans()
{
    QSqlDatabase c = connection();
    if (!m_inTransaction)
        throw DbError(DbErrorNumber::Failed, QStringLiteral("Nessuna transazione in corso"));
    // The flag is cleared only after a successful commit, so after a failed commit Rollback is
    // still allowed.
    if (!c.commit())
        fail(c.lastError());
    m_inTransaction = false;
}

void Database::Rollback()
{
    QSqlDatabase c = connection();
    if (!m_inTransaction)
        throw DbError(DbErrorNumber::Failed, QStringLiteral("Nessuna transazione in corso"));
    // The flag is cleared before the rollback runs, so even a failed rollback leaves no
    // transaction recorded.
    m_inTransaction = false;
    if (!c.rollback())
        fail(c.lastError());
    // Requery rebuilds each key list to match the file after the rollback, and each recordset goes
    // back to its first record.
    for (Recordset* rs : std::as_const(m_recordsets))
        rs->Requery();
}

std::unique_ptr<Recordset> Database::OpenRecordset(const QString& source)
{
    if (!isOpen())
        throw DbError(DbErrorNumber::NoCurrentRecord, QStringLiteral("Nessun database aperto"));
    QString table, tail;
    // parseSource splits the source into the quoted table name and the WHERE/ORDER BY tail.
    if (!SqlText::parseSource(source, table, tail))
        throw DbError(DbErrorNumber::Failed, QStringLiteral("Origine dei record non valida: %1").arg(source));
    std::unique_ptr<Recordset> rs(new Recordset(this, table, tail));
    // Registering the recordset lets Close detach it and Rollback query it again. If Requery
    // throws next, the recordset is destroyed and its destructor removes it from the list.
    m_recordsets.append(rs.get());
    rs->Requery();
    return rs;
}
