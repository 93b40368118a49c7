// The database engine layer against real SQLite files in a temporary folder.
#include "TestFiles.h"

#include "platform/DbEngine.h"
#include "platform/ItalianCollation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Three fields, two Text of size 28 and one Memo, with two indexes: a non-unique one on Città and
// a unique one on Cognome.
TableDef peopleTable()
{
    TableDef t;
    t.Name = QStringLiteral("Gente");
    t.Fields = {{QStringLiteral("Cognome"), FieldType::Text, 28},
                {QString::fromUtf8("Città"), FieldType::Text, 28},
                {QStringLiteral("Note"), FieldType::Memo, 0}};
    t.Indexes = {{QString::fromUtf8("Città_Index"), QString::fromUtf8("Città"), false, false},
                 {QStringLiteral("Cognome_Unico"), QStringLiteral("Cognome"), false, true}};
    return t;
}

// Reduces a comparison result to -1, 0 or 1, so the tests check only the sign; a result of 37
// becomes 1.
int sign(int v)
{
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

} // namespace

class tst_DbEngine : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A file with the people table and the given surnames, in that insertion order.
    QString fixture(const QString& name, const QStringList& surnames)
    {
        std::unique_ptr<Database> db = DBEngine::CreateDatabase(path(name), DBEngine::GeneralLocale);
        if (!db)
            return {};
        TableDef t = peopleTable();
        t.Indexes.removeLast();
        db->TableDefs.Append(t);
        auto rs = db->OpenRecordset(QStringLiteral("Gente"));
        for (const QString& s : surnames) {
            rs->AddNew();
            rs->setValue(0, s);
            rs->Update();
        }
        rs.reset();
        db->Close();
        return path(name);
    }

    // Returns nothing without moving when there are no records. Otherwise it reads field 0 of
    // RecordCount rows from the first one on, which leaves the cursor on the last row.
    static QStringList surnamesInOrder(Recordset& rs)
    {
        QStringList out;
        if (rs.RecordCount() == 0)
            return out;
        rs.MoveFirst();
        for (int i = 0; i < rs.RecordCount(); ++i) {
            out << rs.value(0).toString();
            rs.MoveNext();
        }
        return out;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // The definition must survive a close and a reopen: field names, including the accented one,
    // plus types, sizes, index names, the indexed field and which index is unique. Asking for a
    // table that does not exist throws DbError.
    void definitionReadsBack()
    {
        std::unique_ptr<Database> db = DBEngine::CreateDatabase(path("def.db"), DBEngine::GeneralLocale);
        QVERIFY(db);
        db->TableDefs.Append(peopleTable());
        db->Close();

        db = DBEngine::OpenDatabase(path("def.db"), true, false);
        const TableDef t = db->TableDefs(QStringLiteral("Gente"));
        QCOMPARE(t.Fields.size(), 3);
        QCOMPARE(t.Fields[1].Name, QString::fromUtf8("Città"));
        QCOMPARE(t.Fields[1].Type, FieldType::Text);
        QCOMPARE(t.Fields[1].Size, 28);
        QCOMPARE(t.Fields[2].Type, FieldType::Memo);
        QCOMPARE(t.Indexes.size(), 2);
        QCOMPARE(t.Indexes[0].Name, QString::fromUtf8("Città_Index"));
        QCOMPARE(t.Indexes[0].Fields, QString::fromUtf8("Città"));
        QVERIFY(!t.Indexes[0].Unique);
        QVERIFY(t.Indexes[1].Unique);
        QVERIFY(!t.Indexes[0].Primary && !t.Indexes[1].Primary);
        QVERIFY_THROWS_EXCEPTION(DbError, db->TableDefs(QStringLiteral("Nessuna")));
    }

    // A definition the engine refuses leaves nothing of itself in the file.
    void refusedDefinitionWritesNothing()
    {
        // The index on a field that does not exist makes Append throw. The empty list of table
        // names shows that the table created before the index did not stay behind either.
        std::unique_ptr<Database> db = DBEngine::CreateDatabase(path("bad.db"), DBEngine::GeneralLocale);
        QVERIFY(db);
        TableDef t = peopleTable();
        t.Indexes.append({QStringLiteral("Doppio"), QStringLiteral("Inesistente"), false, false});
        QVERIFY_THROWS_EXCEPTION(DbError, db->TableDefs.Append(t));
        QVERIFY(db->TableDefs.names().isEmpty());
    }

    // An existing file is refused with AlreadyExists and keeps its 9 bytes. A path inside a
    // missing folder fails without leaving a file behind.
    void createRefusesExistingAndUnwritable()
    {
        QFile existing(path("existing.db"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("something");
        existing.close();
        // CreateDatabase fills this through the pointer when it fails.
        DbError error(0, {});
        QVERIFY(!DBEngine::CreateDatabase(path("existing.db"), DBEngine::GeneralLocale, &error));
        QCOMPARE(error.number(), DbErrorNumber::AlreadyExists);
        QCOMPARE(QFile(path("existing.db")).size(), 9);

        const QString nowhere = path("no-such-folder/archivio.db");
        QVERIFY(!DBEngine::CreateDatabase(nowhere, DBEngine::GeneralLocale, &error));
        QVERIFY(!QFile::exists(nowhere));
    }

    // Plain SQLite would create a missing file when opening it. Here the open must fail with
    // FileNotFound and leave no file.
    void missingFileFailsWith3024AndStaysMissing()
    {
        try {
            DBEngine::OpenDatabase(path("missing.db"), true, false);
            QFAIL("opened a missing file");
        } catch (const DbError& e) {
            QCOMPARE(e.number(), DbErrorNumber::FileNotFound);
        }
        QVERIFY(!QFile::exists(path("missing.db")));
    }

    // 8192 bytes made by a fixed formula, with values 0 to 250, and a line of semicolon-separated
    // text. Both must be refused as NotADatabase.
    void foreignFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("number");
        QByteArray noise(8192, '\0');
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919 + 13) % 251);
        QTest::newRow("random bytes") << noise << DbErrorNumber::NotADatabase;
        QTest::newRow("text") << QByteArray("Cognome;Nome\nRossi;Mario\n") << DbErrorNumber::NotADatabase;
    }
    // The table is read after the open because the refusal may only show up on the first read. In
    // either case the file's content must be left unchanged.
    void foreignFilesAreRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, number);
        QVERIFY(writeFile(path("foreign.db"), content));
        try {
            auto db = DBEngine::OpenDatabase(path("foreign.db"), true, false);
            db->TableDefs(QStringLiteral("Gente"));
            QFAIL("a foreign file was taken for a database");
        } catch (const DbError& e) {
            QCOMPARE(e.number(), number);
        }
        QFile back(path("foreign.db"));
        QVERIFY(back.open(QIODevice::ReadOnly));
        QCOMPARE(back.readAll(), content);
    }

    // An empty file is refused and stays empty (the engine would write a header into it).
    void emptyFileIsNoDatabase()
    {
        QFile f(path("empty.db"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        try {
            DBEngine::OpenDatabase(path("empty.db"), true, false);
            QFAIL("opened an empty file");
        } catch (const DbError& e) {
            QCOMPARE(e.number(), DbErrorNumber::NotADatabase);
        }
        QCOMPARE(QFileInfo(path("empty.db")).size(), 0);
    }

    // While held exclusively, the file counts as held elsewhere: a second open fails with
    // FileLocked, and the sqlite3 command-line tool fails to insert with "locked" on its error
    // output. After Close the file is free again, and the single row shows that the outside insert
    // never landed.
    void exclusiveKeepsOthersOut()
    {
        const QString file = fixture("lock.db", {"Rossi"});
        auto db = DBEngine::OpenDatabase(file, true, false);
        QVERIFY(DBEngine::isHeldElsewhere(file));
        try {
            DBEngine::OpenDatabase(file, true, false);
            QFAIL("a second exclusive open succeeded");
        } catch (const DbError& e) {
            QCOMPARE(e.number(), DbErrorNumber::FileLocked);
        }
        // Another program cannot write either.
        QProcess cli;
        cli.start(QStringLiteral("sqlite3"), {file, QStringLiteral("INSERT INTO Gente (Cognome) VALUES ('Intruso')")});
        // Needs the sqlite3 program on the PATH; 60 seconds only bounds a stuck process.
        QVERIFY(cli.waitForFinished(60000));
        QVERIFY(cli.exitCode() != 0);
        QVERIFY(cli.readAllStandardError().contains("locked"));

        db->Close();
        QVERIFY(!DBEngine::isHeldElsewhere(file));
        auto again = DBEngine::OpenDatabase(file, true, false);
        QCOMPARE(again->OpenRecordset("Gente")->RecordCount(), 1);
    }

    // Per row: two texts and the expected sign of compare(a, b). The rows cover case being
    // ignored, a plain letter before its accented form and the first accent deciding when the
    // letters tie. Digits compare as text, so "9" comes after "20121". Curly apostrophes and
    // quotes, no-break spaces and the en dash compare equal to their ASCII forms, and a combining
    // accent equals the precomposed letter.
    void collationCompares_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");
        QTest::newRow("case alone") << "rossi"
                                    << "ROSSI" << 0;
        QTest::newRow("plain before accented") << "citta" << QString::fromUtf8("Città") << -1;
        QTest::newRow("accented before longer") << QString::fromUtf8("Città") << "cittadella" << -1;
        QTest::newRow("accent is no letter of its own") << QString::fromUtf8("Èrcole") << "Ettore" << -1;
        QTest::newRow("digits as text") << "00100"
                                        << "20121" << -1;
        QTest::newRow("9 after 20121") << "9"
                                       << "20121" << 1;
        QTest::newRow("prefix first") << "De"
                                      << "De Luca" << -1;
        // Letters decide before accents: b before c settles it, though à comes before a plain a.
        QTest::newRow("letters differ before accents") << QString::fromUtf8("àb") << "ac" << -1;
        QTest::newRow("first accent decides") << QString::fromUtf8("éa") << QString::fromUtf8("eà") << 1;
        QTest::newRow("outside Latin") << QString::fromUtf8("Ωmega") << QString::fromUtf8("ωmega") << 0;
        QTest::newRow("typographic apostrophe") << QString::fromUtf8("D’Angelo") << "d'angelo" << 0;
        QTest::newRow("opening quote as apostrophe") << QString::fromUtf8("Dell‘Acqua") << "Dell'Acqua" << 0;
        QTest::newRow("modifier apostrophe") << QString::fromUtf8("Sant\u02BCAntioco") << "Sant'Antioco" << 0;
        QTest::newRow("apostrophe before letters") << QString::fromUtf8("D’Angelo") << "Dalla Via" << -1;
        // A blank sorts before an apostrophe: "De Luca" differs from "Dell’Acqua" at the third
        // character, and the blank comes first.
        QTest::newRow("apostrophe after a blank") << QString::fromUtf8("Dell’Acqua") << "De Luca" << 1;
        QTest::newRow("no-break space") << QString::fromUtf8("De\u00A0Luca") << "De Luca" << 0;
        QTest::newRow("narrow no-break space before a letter") << QString::fromUtf8("De\u202FLuca") << "Dea" << -1;
        QTest::newRow("en dash") << QString::fromUtf8("Rossi–Bianchi") << "Rossi-Bianchi" << 0;
        QTest::newRow("curly quotes") << QString::fromUtf8("“Nino”") << "\"Nino\"" << 0;
        QTest::newRow("combining accent") << QString::fromUtf8("Citta\u0300") << QString::fromUtf8("città") << 0;
        QTest::newRow("combining accent after its plain letter") << "citta" << QString::fromUtf8("citta\u0300") << -1;
        QTest::newRow("combining accent before a longer word")
            << QString::fromUtf8("citta\u0300") << "cittadella" << -1;
    }
    // Checks the swapped order for the opposite sign, and checks that the UTF-8 entry point agrees
    // with the QString one.
    void collationCompares()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        QCOMPARE(sign(ItalianCollation::compare(a, b)), expected);
        QCOMPARE(sign(ItalianCollation::compare(b, a)), -expected);
        const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
        QCOMPARE(sign(ItalianCollation::compareUtf8(ua.constData(), ua.size(), ub.constData(), ub.size())), expected);
    }

    // A file whose definitions name the order, as earlier builds wrote every table, is
    // rewritten in standard form: the same rows with their row numbers, the same indexes.
    void ownCollationIsDropped()
    {
        const QString file = path("earlier.db");
        {
            auto made = DBEngine::CreateDatabase(file, DBEngine::GeneralLocale);
            QSqlQuery q(made->connection());
            QVERIFY(q.exec(
                QString::fromUtf8("CREATE TABLE [Gente] ([Cognome] TEXT(28) COLLATE PV_ITALIANO, "
                                  "[Città] TEXT(28) COLLATE PV_ITALIANO, [Note] LONGTEXT COLLATE PV_ITALIANO)")));
            QVERIFY(q.exec(QString::fromUtf8("CREATE INDEX [Città_Index] ON [Gente] ([Città])")));
            QVERIFY(q.exec(QString::fromUtf8("CREATE UNIQUE INDEX [Cognome_Unico] ON [Gente] ([Cognome])")));
            QVERIFY(q.exec(QString::fromUtf8("INSERT INTO [Gente] (rowid, [Cognome], [Città], [Note]) VALUES "
                                             "(5, 'Rossi', 'Roma', 'uno'), (9, 'bianchi', 'Città', NULL), "
                                             "(12, 'Èrcoli', NULL, 'tre')")));
            QVERIFY(q.exec("CREATE TABLE [Altro] ([X] TEXT(5))"));
            QVERIFY(q.exec("INSERT INTO [Altro] VALUES ('x')"));
        }
        auto db = DBEngine::OpenDatabase(file, true, false);
        QCOMPARE(db->dropOwnCollation(), 1);
        QCOMPARE(db->dropOwnCollation(), 0);

        QSqlQuery q(db->connection());
        QVERIFY(q.exec("SELECT count(*) FROM sqlite_master WHERE sql LIKE '%COLLATE%'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        QVERIFY(q.exec(QString::fromUtf8("SELECT rowid, [Cognome], [Città], [Note] FROM [Gente] ORDER BY rowid")));
        QStringList rows;
        while (q.next())
            rows << QStringLiteral("%1 %2 %3 %4")
                        .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                             q.value(3).toString());
        QCOMPARE(rows, QStringList({"5 Rossi Roma uno", QString::fromUtf8("9 bianchi Città "),
                                    QString::fromUtf8("12 Èrcoli  tre")}));
        QVERIFY(q.exec("SELECT count(*) FROM [Altro]"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);

        const TableDef t = db->TableDefs("Gente");
        const TableDef expected = peopleTable();
        QCOMPARE(t.Fields.size(), expected.Fields.size());
        for (int i = 0; i < t.Fields.size(); ++i) {
            QCOMPARE(t.Fields[i].Name, expected.Fields[i].Name);
            QCOMPARE(t.Fields[i].Type, expected.Fields[i].Type);
            QCOMPARE(t.Fields[i].Size, expected.Fields[i].Size);
        }
        QCOMPARE(t.Indexes.size(), 2);
        QCOMPARE(t.Indexes[0].Name, QString::fromUtf8("Città_Index"));
        QVERIFY(!t.Indexes[0].Unique);
        QCOMPARE(t.Indexes[1].Name, "Cognome_Unico");
        QVERIFY(t.Indexes[1].Unique);
        QVERIFY(!q.exec("INSERT INTO [Gente] ([Cognome]) VALUES ('Rossi')")); // still unique
    }

    // In the collated order, digits compare as text ("00100" before "20121" before "9"). "Ábaco"
    // comes before "abate" because c comes before t, and "Zeta" comes last despite its capital
    // letter, where byte order would put it before every lowercase name.
    void orderFollowsTheCollation()
    {
        const QStringList names = {QString::fromUtf8("cittadella"),
                                   "Zeta",
                                   QString::fromUtf8("Città"),
                                   "citta",
                                   "abate",
                                   QString::fromUtf8("Ábaco"),
                                   "20121",
                                   "9",
                                   "00100"};
        const QString file = fixture("order.db", names);
        auto db = DBEngine::OpenDatabase(file, true, false);
        auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM [Gente] ORDER BY ") + DBEngine::collated("Cognome"));
        const QStringList expected = {
            "00100",      "20121", "9", QString::fromUtf8("Ábaco"), "abate", "citta", QString::fromUtf8("Città"),
            "cittadella", "Zeta"};
        QCOMPARE(surnamesInOrder(*rs), expected);
    }

    // A recordset in the Italian order is read through an index that gives the order, or
    // sorted from keys; the engine comparing with the order itself (a WHERE keeps the
    // recordset from doing either) gives the same sequence, whichever way the file is made.
    void sortKeysAgreeWithTheEngine_data()
    {
        QTest::addColumn<QString>("index");  // on Cognome, as CREATE INDEX ends
        QTest::addColumn<bool>("mixed");     // texts whose byte order is not the Italian one
        QTest::addColumn<qint64>("rowStep"); // between the row numbers
        QTest::addColumn<QString>("direction");
        // Rows with an empty index have no index, so the recordset must sort from keys. The other
        // rows try indexes that do or do not already give the Italian order, an index built with
        // the collation name, a partial index and row numbers far apart.
        QTest::newRow("keys") << "" << true << qint64(1) << "";
        QTest::newRow("keys, descending") << "" << true << qint64(1) << " DESC";
        QTest::newRow("index in the Italian order already") << "([Cognome])" << false << qint64(1) << "";
        QTest::newRow("index in another order") << "([Cognome])" << true << qint64(1) << "";
        QTest::newRow("index, descending") << "([Cognome])" << false << qint64(1) << " DESC";
        QTest::newRow("index in the Italian order, earlier build")
            << "([Cognome] COLLATE PV_ITALIANO)" << true << qint64(1) << "";
        QTest::newRow("partial index") << "([Cognome]) WHERE [Cognome] > 'b'" << false << qint64(1) << "";
        // Steps of 2^40 put the row numbers from -3·2^40 upwards, well outside 32 bits.
        QTest::newRow("row numbers far apart") << "" << true << (qint64(1) << 40) << "";
    }
    void sortKeysAgreeWithTheEngine()
    {
        QFETCH(QString, index);
        QFETCH(bool, mixed);
        QFETCH(qint64, rowStep);
        QFETCH(QString, direction);
        // Texts of one case whose byte order is the Italian order, with keys shorter and
        // longer than eight bytes, equal ones and missing ones.
        QStringList names = {
            "",         "00100",         "20121",         "9",         "a",       "ab",      "abcdefg",
            "abcdefgh", "abcdefghi",     "d'angelo",      "dalla via", "de luca", "de luca", "della rocca",
            "rossi",    "rossi bianchi", "rossi-bianchi", "zeta"};
        // Mixed rows add texts whose byte order differs from the Italian one. They cover case and
        // accent variants, the kinds of apostrophe and blank, non-Latin letters, an emoji, ß
        // against "ss", a combining accent and a text holding a NUL character.
        if (mixed)
            names += {"cittadella",   "Città",    "citta",         "Citta\u0300",
                      "CITTA",        "D'Angelo", "D’Angelo",      "Dalla Via",
                      "De\u00A0Luca", "De Luca",  "Dell’Acqua",    "Della Rocca",
                      "Ábaco",        "abate",    "Ωmega",         "ωmega",
                      "😀 Sorriso",    "Èrcole",   "Ettore",        "ß",
                      "ss",           "sz",       "Rossi–Bianchi", "a\u0301b",
                      "áa",           "abcdefgà", "abcdefgha",     QStringLiteral("ab") + QChar(0)};
        // A fresh file for each data row, since the temporary folder lasts for the whole test
        // case.
        static int made = 0;
        const QString file = path(QStringLiteral("keys%1.db").arg(++made));
        {
            auto made = DBEngine::CreateDatabase(file, DBEngine::GeneralLocale);
            QSqlQuery q(made->connection());
            QVERIFY(q.exec("CREATE TABLE [Gente] ([Cognome] TEXT(28), [Note] LONGTEXT)"));
            if (!index.isEmpty())
                QVERIFY2(q.exec("CREATE INDEX [Cognome_Index] ON [Gente] " + index), qPrintable(q.lastError().text()));
            // Starting three steps below zero gives three negative row numbers.
            qint64 row = -3 * rowStep;
            for (const QString& name : std::as_const(names)) {
                q.prepare("INSERT INTO [Gente] (rowid, [Cognome]) VALUES (?, ?)");
                q.addBindValue(row);
                // An empty name is stored as NULL, so "" in the list stands for a missing value.
                q.addBindValue(name.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(name));
                QVERIFY(q.exec());
                row += rowStep;
            }
            // Seven more values of other kinds: empty text, integers, a real, blobs and NULL, all
            // with automatic row numbers; count adds them.
            if (mixed)
                QVERIFY(q.exec("INSERT INTO [Gente] ([Cognome]) VALUES (''), (42), (-3.5), (x'00ff'), (NULL), (7), "
                               "(x'00')"));
        }
        auto db = DBEngine::OpenDatabase(file, true, false);
        const QString by = QStringLiteral("ORDER BY ") + DBEngine::collated("Cognome") + direction;
        auto fast = db->OpenRecordset(QStringLiteral("SELECT * FROM [Gente] ") + by);
        // The WHERE keeps this recordset from using an index or keys, so the engine compares with
        // the collation itself.
        auto engine = db->OpenRecordset(QStringLiteral("SELECT * FROM [Gente] WHERE 1 ") + by);
        const int count = int(names.size()) + (mixed ? 7 : 0);
        QCOMPARE(fast->RecordCount(), count);
        QCOMPARE(engine->RecordCount(), count);
        // Values the order holds equal may come in either sequence: where the two differ, both
        // are texts the order finds equal.
        for (int i = 0; i < count; ++i) {
            i == 0 ? fast->MoveFirst() : fast->MoveNext();
            i == 0 ? engine->MoveFirst() : engine->MoveNext();
            const QVariant x = fast->value(0), y = engine->value(0);
            // Null and non-text values must match exactly. Two texts may differ only if the
            // collation finds them equal, and the failure message shows both in hex.
            if (x.isNull() || y.isNull() || x.typeId() != QMetaType::QString || y.typeId() != QMetaType::QString) {
                QCOMPARE(x, y);
                QCOMPARE(x.isNull(), y.isNull());
            } else if (x != y) {
                QVERIFY2(ItalianCollation::compare(x.toString(), y.toString()) == 0,
                         qPrintable(x.toString().toUtf8().toHex() + " / " + y.toString().toUtf8().toHex()));
            }
        }
    }

    // The rows follow plain [Cognome] order, Bianchi, Rossi, Verdi, and moving past either end
    // stays on the end record. After AddNew and Update the cursor returns to the bookmarked Verdi,
    // and the new Abate sits last until a Requery. Deleting Bianchi leaves no current record, so
    // values() throws and MoveNext lands on Rossi. A cancelled AddNew adds nothing, and the
    // Requery sorts Abate first.
    void browsingAndEditing()
    {
        const QString file = fixture("edit.db", {"Bianchi", "Rossi", "Verdi"});
        auto db = DBEngine::OpenDatabase(file, true, false);
        auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM [Gente] ORDER BY [Cognome]"));
        QCOMPARE(rs->value(0).toString(), "Bianchi");
        rs->MovePrevious(); // stays on the first
        QCOMPARE(rs->value(0).toString(), "Bianchi");
        rs->MoveLast();
        rs->MoveNext(); // stays on the last
        QCOMPARE(rs->value(0).toString(), "Verdi");

        const qint64 verdi = rs->Bookmark();
        rs->AddNew();
        rs->setValue(0, QStringLiteral("Abate"));
        rs->Update();
        QCOMPARE(rs->value(0).toString(), "Verdi"); // back where it was
        QCOMPARE(rs->RecordCount(), 4);
        rs->MoveLast(); // a new record waits at the end until the next query
        QCOMPARE(rs->value(0).toString(), "Abate");

        rs->setBookmark(verdi);
        rs->Edit();
        rs->setValue(0, QStringLiteral("Verdini"));
        rs->Update();
        QCOMPARE(rs->value(0).toString(), "Verdini");

        rs->MoveFirst();
        rs->Delete();
        QVERIFY(!rs->hasCurrent());
        QVERIFY_THROWS_EXCEPTION(DbError, rs->values());
        rs->MoveNext();
        QCOMPARE(rs->value(0).toString(), "Rossi");

        rs->AddNew();
        rs->setValue(0, QStringLiteral("Nessuno"));
        rs->CancelUpdate();
        rs->Requery();
        QCOMPARE(surnamesInOrder(*rs), QStringList({"Abate", "Rossi", "Verdini"}));
    }

    // An edited record writes the fields set and no other: bytes another program stored that
    // are no UTF-8 stay as they are.
    void editWritesOnlyTheFieldsSet()
    {
        // The Note and Città columns get bytes that are invalid UTF-8, stored as TEXT through
        // CAST. Editing only Cognome must leave those bytes as they are, checked in hex.
        const QString file = fixture("bytes.db", {"Rossi"});
        auto db = DBEngine::OpenDatabase(file, true, false);
        QSqlQuery q(db->connection());
        QVERIFY(
            q.exec(QStringLiteral("UPDATE Gente SET Note = CAST(x'41FF42' AS TEXT), [Città] = CAST(x'FE' AS TEXT)")));
        // Ends the read statement before the recordset writes.
        q.finish();
        auto rs = db->OpenRecordset(QStringLiteral("Gente"));
        rs->Edit();
        rs->setValue(0, QStringLiteral("Rossini"));
        rs->Update();
        QVERIFY(q.exec(QStringLiteral("SELECT Cognome, hex([Città]), hex(Note) FROM Gente")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), "Rossini");
        QCOMPARE(q.value(1).toString(), "FE");
        QCOMPARE(q.value(2).toString(), "41FF42");
        q.finish();

        // Nothing set: nothing written.
        rs->Edit();
        rs->Update();
        QVERIFY(q.exec(QStringLiteral("SELECT hex(Note) FROM Gente")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), "41FF42");
    }

    // On an empty recordset, moving, deleting, taking a bookmark and an Update with no pending
    // edit all throw DbError. After the database is closed, AddNew and FindFirst throw as well.
    void failuresWithoutRecords()
    {
        const QString file = fixture("none.db", {});
        auto db = DBEngine::OpenDatabase(file, true, false);
        auto rs = db->OpenRecordset(QStringLiteral("Gente"));
        QCOMPARE(rs->RecordCount(), 0);
        QVERIFY_THROWS_EXCEPTION(DbError, rs->MoveNext());
        QVERIFY_THROWS_EXCEPTION(DbError, rs->Delete());
        QVERIFY_THROWS_EXCEPTION(DbError, rs->Bookmark());
        QVERIFY_THROWS_EXCEPTION(DbError, rs->Update());
        db->Close(); // the recordset outlives its database
        QVERIFY_THROWS_EXCEPTION(DbError, rs->AddNew());
        QVERIFY_THROWS_EXCEPTION(DbError, rs->FindFirst(QStringLiteral("1"), {}));
    }

    // Whatever the text, it is compared as a value: found or not found, never an SQL error.
    void searchTextsAreValues_data()
    {
        // Per row: the text searched for, and the first surname in the collated order that is
        // greater than or equal to it. "zzzz" lies past every name, so it finds none, and "rò"
        // finds Rossi because accents come only after the letters.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found"); // empty: no match
        QTest::newRow("plain") << "ro"
                               << "Rossi";
        QTest::newRow("quote") << "D'"
                               << "D'Angelo";
        QTest::newRow("double quote") << "\""
                                      << "%Percento";
        QTest::newRow("percent") << "%"
                                 << "%Percento";
        QTest::newRow("underscore") << "_"
                                    << "_Sotto";
        QTest::newRow("backslash") << "\\"
                                   << "_Sotto";
        QTest::newRow("brackets") << "[Q"
                                  << "[Quadra]";
        QTest::newRow("close bracket") << "]"
                                       << "_Sotto";
        QTest::newRow("injection") << "' OR 1=1 --"
                                   << "[Quadra]";
        QTest::newRow("after all") << QString::fromUtf8("zzzz") << "";
        QTest::newRow("accented") << QString::fromUtf8("rò") << "Rossi";
    }
    void searchTextsAreValues()
    {
        QFETCH(QString, text);
        QFETCH(QString, found);
        // The fixture is made once for all data rows and reopened by each one.
        static QString file;
        if (file.isEmpty())
            file = fixture("search.db", {"Rossi", "D'Angelo", "%Percento", "[Quadra]", "_Sotto", "Bianchi"});
        auto db = DBEngine::OpenDatabase(file, true, false);
        auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM [Gente] ORDER BY ") + DBEngine::collated("Cognome"));
        // The text is bound to the '?' as a value, so quotes, '%' and brackets can only change
        // where the match falls. NoMatch must mirror the result, and RecordCount must stay 6,
        // which shows that the search did not filter the recordset.
        const bool match = rs->FindFirst(DBEngine::collated("Cognome") + QStringLiteral(" >= ?"), {text});
        QCOMPARE(match, !found.isEmpty());
        QCOMPARE(rs->NoMatch(), found.isEmpty());
        if (match)
            QCOMPARE(rs->value(0).toString(), found);
        QCOMPARE(rs->RecordCount(), 6);
    }

    // The first match in the recordset's order, not in the file's.
    void findFirstFollowsRecordsetOrder()
    {
        const QString file = fixture("find.db", {"Zanetti", "Moro", "Neri", "Abate"});
        auto db = DBEngine::OpenDatabase(file, true, false);
        auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM [Gente] ORDER BY ") + DBEngine::collated("Cognome")
                                    + QStringLiteral(" DESC"));
        QVERIFY(rs->FindFirst(DBEngine::collated("Cognome") + QStringLiteral(" >= ?"), {QStringLiteral("M")}));
        QCOMPARE(rs->value(0).toString(), "Zanetti");
    }

    // The file is deleted while open, and saving a new record into it must fail with FileGone.
    void removedFileIsNoticed()
    {
        const QString file = fixture("gone.db", {"Rossi"});
        auto db = DBEngine::OpenDatabase(file, true, false);
        auto rs = db->OpenRecordset(QStringLiteral("Gente"));
        QVERIFY(QFile::remove(file));
        rs->AddNew();
        rs->setValue(0, QStringLiteral("Perso"));
        try {
            rs->Update();
            QFAIL("saved into a removed file");
        } catch (const DbError& e) {
            QCOMPARE(e.number(), DbErrorNumber::FileGone);
        }
    }

    // The two records added inside the rolled-back transaction disappear from the recordset's
    // count. The one committed afterwards must still be there after a close and a reopen.
    void transactionsAreAllOrNothing()
    {
        const QString file = fixture("trans.db", {"Rossi"});
        auto db = DBEngine::OpenDatabase(file, true, false);
        auto rs = db->OpenRecordset(QStringLiteral("Gente"));
        db->BeginTrans();
        for (const char* s : {"Uno", "Due"}) {
            rs->AddNew();
            rs->setValue(0, QString::fromLatin1(s));
            rs->Update();
        }
        db->Rollback();
        QCOMPARE(rs->RecordCount(), 1);
        db->BeginTrans();
        rs->AddNew();
        rs->setValue(0, QStringLiteral("Tre"));
        rs->Update();
        db->CommitTrans();
        db->Close();
        db = DBEngine::OpenDatabase(file, false, false);
        QCOMPARE(db->OpenRecordset(QStringLiteral("Gente"))->RecordCount(), 2);
    }
};

// No GUI application object: only Qt Core, Qt SQL and file access are used.
QTEST_GUILESS_MAIN(tst_DbEngine)
#include "tst_dbengine.moc"
