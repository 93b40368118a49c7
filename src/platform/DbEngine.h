#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <memory>
#include <vector>

// The archive's database engine: SQLite files through Qt SQL, seen through the small object
// model the address book is written against (an engine that creates and opens databases,
// table definitions with their fields and indexes, recordsets that browse and edit).
//
// How failures are reported: the operations of Database and Recordset, OpenDatabase and the
// reading of a table definition throw DbError, whose number says what failed (DbErrorNumber)
// and whose text says it for the user; callers catch it and decide what to tell the user.
// Where a function's comment says so, a failure is an answer instead: CreateDatabase returns
// nullptr with the error given back, isHeldElsewhere and removeDatabaseFiles answer false,
// Database::damage() returns the engine's finding and TableDefs.names() an empty list.

namespace DbErrorNumber {
constexpr int UpdateWithoutAddNew = 3020; // Update with no new or edited record pending
constexpr int NoCurrentRecord = 3021;     // no recordset, an empty one, or a deleted record
constexpr int FileNotFound = 3024;        // the database file is missing
constexpr int FileLocked = 3045;          // another program holds the file
constexpr int TableNotFound = 3078;       // no table of that name in the file
constexpr int AlreadyExists = 3204;       // CreateDatabase over an existing file
constexpr int NotADatabase = 3343;        // the file is no database the engine can read
constexpr int FileGone = 3043;            // the open file was removed or replaced meanwhile
constexpr int ReadOnly = 3027;            // the file or its folder cannot be written
constexpr int DiskFull = 3026;            // no room left on the disk for the change
constexpr int BadDefinition = 3259;       // a table definition the engine cannot store
constexpr int Failed = 3000;              // any other failure of the engine
} // namespace DbErrorNumber

class DbError : public std::exception
{
public:
    DbError(int number, const QString& text);
    int number() const { return m_number; }
    const QString& text() const { return m_text; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    int m_number;
    QString m_text;
    QByteArray m_what;
};

namespace FieldType {
constexpr int Text = 10; // text with a size in characters
constexpr int Memo = 12; // long text, no size
} // namespace FieldType

struct Field
{
    QString Name;
    int Type = FieldType::Text;
    int Size = 0; // characters, text fields only
};

struct Index
{
    QString Name;
    QString Fields; // the one field the index covers
    bool Primary = false;
    bool Unique = false;
};

// A table definition built in memory; fields and indexes keep the order they were appended.
struct TableDef
{
    QString Name;
    QList<Field> Fields;
    QList<Index> Indexes;
};

class Database;

// An ordered set of records of one table, from an SQL text "SELECT * FROM table ..." or a
// table name. Only the records' row numbers are kept in memory, in the query's order; a
// record's values are read when it becomes current, so a large table costs a few bytes a card.
// Records added later go to the end of the order until the recordset is queried again.
class Recordset
{
public:
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    const QStringList& fieldNames() const { return m_fields; }
    int fieldIndex(const QString& name) const; // -1 when the table has no such field
    int RecordCount() const { return int(m_keys.size()); }

    bool hasCurrent() const;

    // Moving past either end stays on the first or last record.
    void MoveFirst();
    void MovePrevious();
    void MoveNext();
    void MoveLast();

    // The current record's values, in field order; a missing value is a null QVariant.
    QVariantList values() const;
    QVariant value(int field) const;

    // A blank record to fill with setValue and store with Update; CancelUpdate drops it.
    void AddNew();
    // Makes the current record editable with setValue; Update then writes only the fields set.
    void Edit();
    bool isAdding() const { return m_editMode == EditMode::Adding; }
    void setValue(int field, const QVariant& value);
    // Stores the new or edited record. After a new record, the record that was current
    // before AddNew is current again.
    void Update();
    void CancelUpdate();
    // Removes the current record; there is no current record until the next move.
    void Delete();

    // Makes current the first record, in recordset order, that meets the criterion: an SQL
    // condition on the table's fields whose "?" marks take the given values in order. The
    // values are bound, never pasted into the SQL text. Returns false and sets NoMatch when
    // no record meets it; the position is then undefined.
    bool FindFirst(const QString& criterion, const QVariantList& values);
    bool NoMatch() const { return m_noMatch; }

    // Identifies the current record; setting it makes that record current again.
    qint64 Bookmark() const;
    void setBookmark(qint64 bookmark);

    // Runs the query again and goes to its first record.
    void Requery();

private:
    friend class Database;
    enum class EditMode { None, Editing, Adding };

    Recordset(Database* database, const QString& table, const QString& tail);
    void requireOpen() const;
    void requireCurrent() const;
    int positionOf(qint64 key) const;
    void detach();

    Database* m_database;
    QString m_table; // quoted for SQL
    QString m_tail;  // WHERE and ORDER BY of the source, as given
    QStringList m_fields;
    std::vector<qint64> m_keys;
    mutable std::vector<std::pair<qint64, int>> m_byKey; // sorted by key, built on demand
    int m_position = -1;
    bool m_currentDeleted = false;
    bool m_noMatch = false;
    EditMode m_editMode = EditMode::None;
    QVariantList m_buffer;
    std::vector<bool> m_changed; // fields set since Edit
    int m_positionBeforeAdd = -1;
};

namespace DBEngine {

// The locale text of a new archive: general (Western European) sort order.
inline const QString GeneralLocale = QStringLiteral(";LANGID=0x0809;CP=1252;COUNTRY=0");

// Creates a new, empty database file and returns it open; nullptr when the file exists or
// cannot be made (error, when given, says why). A refused creation leaves no file behind.
std::unique_ptr<Database> CreateDatabase(const QString& name, const QString& locale, DbError* error = nullptr);

// Opens an existing file; never creates one (FileNotFound). Exclusive: takes a lock that keeps
// every other program and connection out until Close. Throws DbError.
std::unique_ptr<Database> OpenDatabase(const QString& name, bool exclusive, bool readOnly);

// True when another program holds a lock on the database file right now.
bool isHeldElsewhere(const QString& name);

// Removes a database file with the engine's own files beside it (an old rollback journal
// left there would be played into a new file of the same name). False when the main file
// remains.
bool removeDatabaseFiles(const QString& name);

// Quotes a table or field name for SQL.
QString quoteName(const QString& name);

// A field compared and sorted in the archive's Italian order: "[Cognome] COLLATE ...", for
// ORDER BY and criteria. The order is registered on the program's connections only; the files
// never name it, so that other tools can read and write them.
QString collated(const QString& name);

} // namespace DBEngine

class Database
{
public:
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The tables of the file: Append writes a definition with its indexes; ("Nomi") reads one
    // back from the file, fields in their order with name, type and size.
    class TableDefCollection
    {
    public:
        void Append(const TableDef& table);
        TableDef operator()(const QString& name) const;
        QStringList names() const;

    private:
        friend class Database;
        explicit TableDefCollection(Database* database)
            : m_database(database)
        {
        }
        Database* m_database;
    };
    TableDefCollection TableDefs{this};

    const QString& fileName() const { return m_path; }
    bool isOpen() const;
    bool isReadOnly() const { return m_readOnly; }
    // Closes the file (and every recordset on it) and releases its lock.
    void Close();

    // source: "SELECT * FROM table [WHERE ...] [ORDER BY ...]" or a table name.
    std::unique_ptr<Recordset> OpenRecordset(const QString& source);

    // Groups changes so that they are stored all or none; Rollback queries every open
    // recordset again.
    void BeginTrans();
    void CommitTrans();
    void Rollback();

    // Throws FileGone when the file on disk is no longer the one that was opened.
    void checkFile() const;

    // Checks the file's structure (every page of every table and index reachable and well
    // formed). Empty when the file is sound, otherwise the engine's first finding.
    QString damage() const;

    // Files written by earlier builds name the Italian order in their table definitions, which
    // no other SQLite tool knows. Rewrites every such table (its rows with their row numbers,
    // and its indexes) with the standard definitions, all tables in one transaction. Returns
    // how many tables were rewritten; throws DbError and leaves the file as it was on failure
    // (ReadOnly for a file opened only for reading that needs rewriting).
    int dropOwnCollation();

    QSqlDatabase connection() const;

private:
    friend class Recordset;
    friend std::unique_ptr<Database> DBEngine::CreateDatabase(const QString&, const QString&, DbError*);
    friend std::unique_ptr<Database> DBEngine::OpenDatabase(const QString&, bool, bool);
    static std::unique_ptr<Database> connect(const QString& path, bool create, bool readOnly);
    Database(const QString& connectionName, const QString& path);
    // Throws the engine's error in the archive's terms.
    [[noreturn]] void fail(const class QSqlError& error) const;

    QString m_connection;
    QString m_path;
    bool m_readOnly = false;
    bool m_inTransaction = false;
    quint64 m_device = 0, m_inode = 0;
    QList<Recordset*> m_recordsets;
};
