// The "Rubrica" frame end to end on real archive files in a temporary current directory,
// with the dialogs, the beep, the modem and the telephone link as doubles.
#include "ArchiveFiles.h"
#include "FakeModem.h"
#include "FakePlatform.h"
#include "FileSystemUser.h"
#include "SmallDisk.h"
#include "TestFiles.h"

#include "addressbook/AddressBookFrame.h"
#include "addressbook/DataControl.h"
#include "addressbook/FieldLimit.h"
#include "platform/Texts.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>

#include <algorithm>
#include <cstring>
#include <functional>

#include <sys/stat.h>

namespace {

// The window title set in init; each test names whether a box must carry this caption or
// Texts::ProductTitle.
const QString Caption = QStringLiteral("Pravento 1.0 - finestra");
const QString Title = Texts::ProductTitle;
const QString NoRecord = QStringLiteral("Nessun record corrente!");

// Eight values per card; the archive helpers leave the other three empty. The values are chosen so
// that every order differs. In surname order the lowercase bianchi comes before D'Angelo, so case
// is ignored. Èrcoli sorts with the e's, and the postal codes sort as text, putting "9" after
// "50100".
QList<QStringList> sampleCards()
{
    return {
        {"Rossi", "Mario", "Acme", "Via Roma 1", "20121", "Milano", "Italia", "02-1234567"},
        {"bianchi", "Anna", "Zeta", "Via Po 2", "00100", QString::fromUtf8("Città di Castello"), "Italia", "06/55"},
        {QString::fromUtf8("Èrcoli"), "Luca", "Beta", "Corso 3", "9", "Ancona", "Italia", ""},
        {"D'Angelo", "Sara", QString::fromUtf8("Società Alfa"), "Via 4", "50100", "Firenze", "Italia", "055"},
    };
}

// Types text as a keyboard would, one character per key press, letters outside ASCII too.
void typeText(QWidget* box, const QString& text)
{
    // Each key event carries only its text, with no key code, so letters outside ASCII arrive as a
    // keyboard or input method would deliver them; QTest::keyClicks is used elsewhere for plain
    // ASCII.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &release);
    }
}

// One key as a keyboard sends it: a key code with the text the window system gives it.
struct Key
{
    // The raw Qt key value, cast back to Qt::Key when the key is sent.
    int code;
    QString text;
    // Plain int flags, so rows can be written with brace initializers and combined Qt modifier
    // values.
    int modifiers;
};
using Keys = QList<Key>;

// Unlike QTest::keyClick, each key is sent with exactly the text given, so a row can mimic what
// X11 or Wayland attach to a key that types nothing.
void press(QWidget* box, const Keys& keys)
{
    for (const Key& k : keys)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key(k.code), k.text, Qt::KeyboardModifiers(k.modifiers));
}

const QString Picture = QString::fromUtf8("\xF0\x9F\x98\x80"); // one emoji, two UTF-16 units
const QString MarkedE = QString::fromUtf8("e\xCC\x81");        // e and a combining accent
const QString Nbsp = QString(QChar(0xA0));

} // namespace

// Registers the key list type so a QTest data column can hold it, as
// telephoneKeysWithoutCharacters_data does.
Q_DECLARE_METATYPE(Keys)

class tst_AddressBook : public QObject
{
    Q_OBJECT

    QString m_start;
    // A new folder for each test, made the current folder in init, so the archive's relative file
    // name lands inside it and is removed with it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakePlatform> m_fake;
    // Both doubles are reassigned in init, so ports, answers and dial records from one test never
    // reach the next.
    FakeModem m_modem;
    FakeTelephoneLink m_telephone;
    // The frame is this window's child, so resetting the window in cleanup deletes the frame and
    // closes the archive it holds.
    std::unique_ptr<QWidget> m_window;
    AddressBookFrame* m_frame = nullptr;

    QString archive() const { return m_dir->filePath(ArchiveSchema::FileName); }
    // The boxes are found by object name: 0 is the surname, 1 the first name, 7 the telephone and
    // 8 the fax. Index 10, the notes, is a QPlainTextEdit and is reached through notes().
    QLineEdit* box(int i) const { return m_frame->findChild<QLineEdit*>(QStringLiteral("txtCampo(%1)").arg(i)); }
    QPlainTextEdit* notes() const { return m_frame->findChild<QPlainTextEdit*>("txtCampo(10)"); }
    QAbstractButton* button(const char* name) const { return m_frame->findChild<QAbstractButton*>(name); }
    QComboBox* order() const { return m_frame->findChild<QComboBox*>("cboOrdina"); }
    QToolButton* arrow(const char* name) const
    {
        // The arrows are tool buttons named first, previous, next and last inside the data control
        // dbNomi.
        return m_frame->findChild<DataControl*>("dbNomi")->findChild<QToolButton*>(name);
    }
    FakeDialogs& dialogs() { return m_fake->dialogs; }
    void click(const char* name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    // One character per button, in the order new, save, delete: "101" means new and delete are
    // enabled and save is disabled.
    QString states() const
    {
        QString s;
        for (const char* name : {"cmdNuovaScheda", "cmdSalvaScheda", "cmdCancellaScheda"})
            s += button(name)->isEnabled() ? '1' : '0';
        return s;
    }
    void setStates(const QString& s)
    {
        // Forces a starting state before an action, so the state read afterwards shows only what
        // the action itself set.
        const char* names[] = {"cmdNuovaScheda", "cmdSalvaScheda", "cmdCancellaScheda"};
        for (int i = 0; i < 3; ++i)
            button(names[i])->setEnabled(s.at(i) == '1');
    }
    // Loads the archive and forgets the boxes shown on the way.
    void load()
    {
        click("cmdCaricaDb");
        // A load that succeeds shows exactly one box. Clearing the boxes and the beep count makes
        // later checks count only what follows.
        QCOMPARE(dialogs().boxes.size(), 1);
        QCOMPARE(dialogs().boxes.last().text, "Archivio caricato !");
        dialogs().boxes.clear();
        m_fake->beeper.count = 0;
    }
    // The cards in the file, read on the loaded archive's own connection (it holds the file).
    QList<QStringList> stored() const { return ArchiveFiles::read(*m_frame->dbNomi()->database()); }
    // Empty when no box was shown, so a comparison fails on its value instead of reading past an
    // empty list.
    QString lastBox() const { return m_fake->dialogs.boxes.isEmpty() ? QString() : m_fake->dialogs.boxes.last().text; }
    // A field of the first card in surname order, as its bytes in the file (hex).
    QByteArray storedBytes(const QString& field) const
    {
        QSqlQuery q(m_frame->dbNomi()->database()->connection());
        // Casting to BLOB before hex() gives the field's raw bytes whatever their encoding;
        // SQLite's hex() writes upper case, hence toHex().toUpper() in the comparison.
        if (!q.exec(QStringLiteral("SELECT hex(CAST(%1 AS BLOB)) FROM Nomi ORDER BY rowid LIMIT 1")
                        .arg(DBEngine::quoteName(field)))
            || !q.next())
            return "no card";
        return q.value(0).toByteArray();
    }
    // Sets a field of every card to the given bytes, as another program could.
    bool writeBytes(const QString& field, const QByteArray& bytes)
    {
        // A connection of its own, used before the frame loads and holds the file.
        auto db = DBEngine::OpenDatabase(archive(), false, false);
        QSqlQuery q(db->connection());
        // The value is bound as bytes and cast to TEXT inside SQLite, so bytes that are no valid
        // UTF-8 reach the file unchanged instead of being converted on the way.
        q.prepare(QStringLiteral("UPDATE Nomi SET %1 = CAST(? AS TEXT)").arg(DBEngine::quoteName(field)));
        q.addBindValue(bytes);
        const bool done = q.exec();
        // Releases the statement while the connection it runs on is still open.
        q.finish();
        return done;
    }
    bool anyBox(const QString& text) const
    {
        return std::any_of(dialogs().boxes.cbegin(), dialogs().boxes.cend(),
                           [&](const auto& b) { return b.text == text; });
    }
    const FakeDialogs& dialogs() const { return m_fake->dialogs; }

    // The stock sqlite3 tool on a file: its output, and whether it ran without an error.
    struct ToolRun
    {
        bool ok = false;
        QString out, err;
    };
    static ToolRun sqlite3(const QString& file, const QString& sql)
    {
        QProcess tool;
        // With -bail the tool stops at its first error, so a failing statement shows up on stderr
        // and in the exit code.
        tool.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), file, sql});
        ToolRun run;
        // After 60 seconds without an exit the run counts as failed, with empty output.
        if (!tool.waitForFinished(60000))
            return run;
        run.out = QString::fromUtf8(tool.readAllStandardOutput());
        run.err = QString::fromUtf8(tool.readAllStandardError());
        // Anything on stderr counts as a failure even when the exit code is zero.
        run.ok = tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0 && run.err.isEmpty();
        return run;
    }
    // Lets go of the loaded archive, as other programs need it.
    void release()
    {
        // An empty database name followed by Refresh makes the data control drop its connection,
        // so the stock tool can open the file without meeting the frame's hold.
        m_frame->dbNomi()->setDatabaseName(QString());
        m_frame->dbNomi()->Refresh();
    }

    // A small disk that really fills up, mounted in the test's folder for the tests that need it.
    SmallDisk m_disk;

private slots:
    // Kept so cleanup can leave each test's temporary folder before removing it.
    void initTestCase() { m_start = QDir::currentPath(); }

    void init()
    {
        // The archive's file name is relative, so making this folder current is what puts every
        // archive the frame creates or loads inside it.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir::setCurrent(m_dir->path()));
        m_fake = std::make_unique<FakePlatform>();
        m_modem = FakeModem();
        m_telephone = FakeTelephoneLink();
        m_window = std::make_unique<QWidget>();
        m_window->setWindowTitle(Caption);
        m_window->resize(800, 600);
        // The fake platform supplies the dialogs and the beeper. The modem and telephone link are
        // swapped for this test's own doubles before the frame is built, so every call lands in
        // members the test can read.
        Platform platform = m_fake->context();
        platform.modem = &m_modem;
        platform.telephone = &m_telephone;
        m_frame = new AddressBookFrame(platform, m_window.get());
        m_window->show();
        // Clicks and focus checks need the window really shown.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        // The window goes first: deleting it closes the frame's hold on the archive before the
        // folder under it is unmounted and removed.
        m_window.reset();
        QDir::setCurrent(m_start);
        m_disk.unmount();
        QDir::setCurrent(m_start);
        m_dir.reset();
    }

    // --- creation -----------------------------------------------------------------------------

    void createMakesTheSchema()
    {
        // Text placed before creating shows that a successful create clears the boxes.
        box(0)->setText("qualcosa");
        click("sscCreaArc");
        QCOMPARE(dialogs().boxes.size(), 1); // no question: there was no file
        QCOMPARE(dialogs().boxes[0].text, "Creazione archivio ultimata !");
        QCOMPARE(dialogs().boxes[0].style, MsgStyle::Exclamation);
        QCOMPARE(dialogs().boxes[0].title, Caption);
        QCOMPARE(box(0)->text(), QString());
        QCOMPARE(notes()->toPlainText(), QString());

        // Opened the same way ArchiveFiles::openNew opens an archive for use.
        auto db = DBEngine::OpenDatabase(archive(), true, false);
        const TableDef nomi = db->TableDefs("Nomi");
        const TableDef expected = ArchiveSchema::nomi();
        const QStringList names = {"Cognome",   "Nome",        QString::fromUtf8("Società"),
                                   "Indirizzo", "Cod postale", QString::fromUtf8("Città"),
                                   "Nazione",   "Telefono",    "Fax",
                                   "eMail",     "Commenti"};
        // The sizes follow the order of names; 0 is the size of the memo field, Commenti.
        const int sizes[] = {28, 28, 28, 28, 5, 28, 28, 20, 20, 28, 0};
        QCOMPARE(nomi.Fields.size(), 11);
        for (int i = 0; i < 11; ++i) {
            QCOMPARE(nomi.Fields[i].Name, names[i]);
            QCOMPARE(nomi.Fields[i].Type, i == 10 ? FieldType::Memo : FieldType::Text);
            QCOMPARE(nomi.Fields[i].Size, sizes[i]);
        }
        QCOMPARE(nomi.Indexes.size(), 2);
        QCOMPARE(nomi.Indexes[0].Name, "Nome_Index");
        QCOMPARE(nomi.Indexes[0].Fields, "Nome");
        QCOMPARE(nomi.Indexes[1].Name, QString::fromUtf8("Società_Index"));
        QCOMPARE(nomi.Indexes[1].Fields, QString::fromUtf8("Società"));
        for (const Index& i : nomi.Indexes)
            QVERIFY(!i.Primary && !i.Unique);
        // No primary key of any kind.
        QSqlQuery q(db->connection());
        QVERIFY(q.exec("SELECT count(*) FROM pragma_table_info('Nomi') WHERE pk <> 0"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }

    void createOverExistingFile_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("loaded");
        // No keeps the old file; Yes replaces it, once from an unloaded state and once while the
        // frame holds the file, which it must let go first.
        QTest::newRow("No") << int(MsgAnswer::No) << false;
        QTest::newRow("Yes") << int(MsgAnswer::Yes) << false;
        QTest::newRow("Yes while loaded") << int(MsgAnswer::Yes) << true;
    }
    void createOverExistingFile()
    {
        QFETCH(int, answer);
        QFETCH(bool, loaded);
        // A file with four cards, so both answers leave a visible difference in the card count.
        QVERIFY(ArchiveFiles::make(archive(), sampleCards()));
        if (loaded)
            load();
        // Captured so the No row can show that neither the shown card nor the buttons moved.
        const QString shown = box(0)->text();
        const QString before = states();
        dialogs().answers = {answer};
        click("sscCreaArc");
        QCOMPARE(dialogs().boxes[0].text, QString::fromUtf8("Pravdb1.mdb esiste già\rEliminarlo per ricrearlo ? ... "
                                                            "Attenzione i vecchi dati saranno persi!"));
        QCOMPARE(dialogs().boxes[0].style, MsgStyle::YesNoQuestion);
        QCOMPARE(dialogs().boxes[0].title, Caption);
        if (answer == MsgAnswer::No) {
            QCOMPARE(dialogs().boxes.size(), 1);
            QCOMPARE(ArchiveFiles::read(archive()).size(), 4);
            QCOMPARE(box(0)->text(), shown);
            QCOMPARE(states(), before);
            return;
        }
        QCOMPARE(lastBox(), "Creazione archivio ultimata !");
        QCOMPARE(ArchiveFiles::read(archive()).size(), 0);
        QCOMPARE(box(0)->text(), QString());
        // After recreating, the frame holds no database and must be loaded again.
        QVERIFY(!m_frame->dbNomi()->database());
    }

    // Another program holds the file: it is neither closed nor deleted under it.
    void createWhileAnotherProgramHoldsTheFile()
    {
        QVERIFY(ArchiveFiles::make(archive(), sampleCards()));
        QProcess holder;
        holder.start("sqlite3", {archive()});
        QVERIFY(holder.waitForStarted());
        // The exclusive lock is taken and kept while the tool waits on its input; the SELECT
        // prints a marker once the lock is in place.
        holder.write("PRAGMA locking_mode=EXCLUSIVE;\nBEGIN EXCLUSIVE;\nSELECT 'held';\n");
        QByteArray said;
        // The loop reads until the marker arrives, so the click below happens only while the lock
        // is really held; each wait gives up after 60 seconds.
        while (!said.contains("held") && holder.waitForReadyRead(60000))
            said += holder.readAllStandardOutput();
        QVERIFY(said.contains("held"));

        dialogs().answers = {MsgAnswer::Yes};
        click("sscCreaArc");
        // A single beep, the error box with the product title, and no deletion of the held file.
        QCOMPARE(m_fake->beeper.count, 1);
        QCOMPARE(lastBox(), "Impossibile creare archivio !");
        QCOMPARE(dialogs().boxes.last().style, MsgStyle::Critical);
        QCOMPARE(dialogs().boxes.last().title, Title);

        // Loading says why it cannot.
        dialogs().boxes.clear();
        click("cmdCaricaDb");
        // With the lock still held, loading shows its own reason and fills no order list.
        QVERIFY(lastBox().contains(QString::fromUtf8("in uso da un altro programma")));
        QCOMPARE(order()->count(), 0);

        // Closing the tool's input ends it and frees the lock; the four cards prove the file was
        // never replaced.
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(60000));
        QCOMPARE(ArchiveFiles::read(archive()).size(), 4);
    }

    void createInAFolderThatCannotBeWritten()
    {
        // The folder does not exist, so this call changes nothing and the current folder stays
        // m_dir.
        QDir::setCurrent(m_dir->filePath("missing-folder")); // fails: stays in m_dir
        QVERIFY(QDir().mkdir("gone"));
        QVERIFY(QDir::setCurrent(m_dir->filePath("gone")));
        // The process still sits in a folder that was removed, so creating a file there must fail.
        QVERIFY(QDir(m_dir->path()).rmdir("gone")); // the current folder no longer exists
        click("sscCreaArc");
        QCOMPARE(lastBox(), "Impossibile creare il database !");
        // This failure is shown in a plain Ok box, unlike the Critical boxes of the other
        // failures.
        QCOMPARE(dialogs().boxes.last().style, MsgStyle::Ok);
        QVERIFY(!QFile::exists(m_dir->filePath("gone/Pravdb1.mdb")));
    }

    void createInAReadOnlyFolder()
    {
        // Mode 0555 lets the folder be read and entered but not written, so no archive file can be
        // made in it.
        QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0555), 0);
        const FileSystemUser user;
        QVERIFY(user.checked());
        click("sscCreaArc");
        QCOMPARE(lastBox(), "Impossibile creare il database !");
        QVERIFY(!QFile::exists(archive()));
    }

    // --- loading and ordering -----------------------------------------------------------------

    void loadWithoutFile()
    {
        click("cmdCaricaDb");
        // A missing file gives one beep and a Critical box and does not create the file.
        QCOMPARE(m_fake->beeper.count, 1);
        QCOMPARE(lastBox(), "Archivio non trovato ! Crearlo con l'apposito pulsante");
        QCOMPARE(dialogs().boxes.last().style, MsgStyle::Critical);
        QCOMPARE(dialogs().boxes.last().title, Title);
        QVERIFY(!QFile::exists(archive()));
        QCOMPARE(order()->count(), 0);
        // The notes box carries the message, with its line end, when no archive is loaded.
        QCOMPARE(notes()->toPlainText(), "Archivio non caricato !\n");
    }

    void loadShowsTheFirstCard()
    {
        QVERIFY(ArchiveFiles::make(archive(), sampleCards()));
        // Every maximum is set to 3 first, so the 28, 5 and 20 checked below can only come from
        // the loaded file's field sizes.
        for (int i = 0; i < 10; ++i)
            FieldLimit::of(box(i))->setMaximum(3);
        click("cmdCaricaDb");
        QCOMPARE(lastBox(), "Archivio caricato !");
        QCOMPARE(dialogs().boxes.last().style, MsgStyle::Exclamation);
        QCOMPARE(dialogs().boxes.last().title, Caption);
        // The four order entries are surname, company, postal code and town; only the surname
        // entry is selected after loading.
        QCOMPARE(order()->count(), 4);
        QCOMPARE(order()->itemText(1), QString::fromUtf8("Società"));
        QCOMPARE(order()->itemText(2), "Cod postale");
        QCOMPARE(order()->itemText(3), QString::fromUtf8("Città"));
        QCOMPARE(order()->currentText(), "Cognome");
        QCOMPARE(box(0)->text(), "bianchi");
        QCOMPARE(box(5)->text(), QString::fromUtf8("Città di Castello"));
        QCOMPARE(FieldLimit::of(box(0))->maximum(), 28);
        QCOMPARE(FieldLimit::of(box(4))->maximum(), 5);
        QCOMPARE(FieldLimit::of(box(7))->maximum(), 20);
        QCOMPARE(states(), "101");
        // A loaded archive keeps the file held, which other connections can detect.
        QVERIFY(DBEngine::isHeldElsewhere(archive()));

        // A second load opens the file again and goes back to the surname order.
        order()->setCurrentIndex(2);
        // Another order is applied before reloading, so the check below shows that the reload
        // resets it.
        click("cmdOrdina");
        click("cmdCaricaDb");
        QCOMPARE(order()->currentText(), "Cognome");
        QCOMPARE(box(0)->text(), "bianchi");
    }

    void loadAnEmptyArchive()
    {
        // An empty list makes a valid archive with the table and no cards.
        QVERIFY(ArchiveFiles::make(archive(), {}));
        click("cmdCaricaDb");
        QCOMPARE(lastBox(), "Archivio caricato !");
        QCOMPARE(box(0)->text(), QString());
        QCOMPARE(notes()->toPlainText(), QString());
    }

    void loadAFileThatIsNoArchive_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("text");
        const QString noArchive = QString::fromUtf8(
            "Il file Pravdb1.mdb non è un archivio della rubrica o è danneggiato !");
        // 4096 bytes computed from their offsets, the same on every run.
        QByteArray noise(4096, '\0');
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 131 + 7) % 256);
        QTest::newRow("random bytes") << noise << noArchive;
        QTest::newRow("zero bytes") << QByteArray() << noArchive;
        // The contents "other", "damaged", "renamed" and "ten" are keys that the test turns into
        // real files below; only the first two rows write their bytes as they stand.
        QTest::newRow("database without Nomi") << QByteArray("other") << noArchive;
        QTest::newRow("damaged archive") << QByteArray("damaged") << noArchive;
        QTest::newRow("Nomi with other fields")
            << QByteArray("renamed")
            << QString::fromUtf8("Il file Pravdb1.mdb non è un archivio della rubrica: la tabella Nomi non ha il "
                                 "campo \"Cognome\" al posto 1 !");
        QTest::newRow("Nomi without its notes")
            << QByteArray("ten")
            << QString::fromUtf8("Il file Pravdb1.mdb non è un archivio della rubrica: la tabella Nomi non ha il "
                                 "campo \"Commenti\" al posto 11 !");
    }
    void loadAFileThatIsNoArchive()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, text);
        // Two rows build a Nomi table that fails the field check: every field renamed, or the last
        // field (the notes) missing.
        if (content == "renamed" || content == "ten") {
            TableDef t = ArchiveSchema::nomi();
            if (content == "renamed") {
                for (int i = 0; i < t.Fields.size(); ++i)
                    t.Fields[i].Name = QStringLiteral("Campo%1").arg(i);
                // The indexes name fields that no longer exist, so they are dropped with the
                // names.
                t.Indexes.clear();
            } else {
                t.Fields.removeLast();
            }
            auto db = DBEngine::CreateDatabase(archive(), DBEngine::GeneralLocale);
            db->TableDefs.Append(t);
            QSqlQuery q(db->connection());
            // A row is inserted so the table is not empty and only the field layout can cause the
            // rejection.
            QVERIFY(q.exec("INSERT INTO [Nomi] DEFAULT VALUES"));
            q.finish();
            db->Close();
        } else if (content == "other") {
            auto db = DBEngine::CreateDatabase(archive(), DBEngine::GeneralLocale);
            TableDef t;
            t.Name = "Altro";
            t.Fields = {{"Campo", FieldType::Text, 10}};
            db->TableDefs.Append(t);
            db->Close();
        } else if (content == "damaged") {
            QVERIFY(ArchiveFiles::make(archive(), sampleCards()));
            QFile f(archive());
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.seek(0);
            // The first 100 bytes, where the database header lies, are overwritten while the rest
            // of the file stays as make() wrote it.
            f.write(QByteArray(100, 'x')); // the header is gone
            f.close();
        } else {
            QVERIFY(writeFile(archive(), content));
        }
        // Whatever the failure, the file's bytes must stay as they were and the frame must not
        // keep holding it.
        const QByteArray before = ArchiveFiles::contents(archive());
        click("cmdCaricaDb");
        QCOMPARE(dialogs().boxes.size(), 1);
        QCOMPARE(lastBox(), text);
        QCOMPARE(dialogs().boxes.last().style, MsgStyle::Critical);
        QCOMPARE(order()->count(), 0);
        QCOMPARE(ArchiveFiles::contents(archive()), before);
        QVERIFY(!DBEngine::isHeldElsewhere(archive()));
    }

    void ordering_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QStringList>("firsts"); // the box of that field, card by card
        QTest::newRow("Cognome") << 0 << QStringList{"bianchi", "D'Angelo", QString::fromUtf8("Èrcoli"), "Rossi"};
        QTest::newRow("Società") << 1 << QStringList{"Acme", "Beta", QString::fromUtf8("Società Alfa"), "Zeta"};
        QTest::newRow("Cod postale as text") << 2 << QStringList{"00100", "20121", "50100", "9"};
        QTest::newRow("Città") << 3
                               << QStringList{"Ancona", QString::fromUtf8("Città di Castello"), "Firenze", "Milano"};
    }
    void ordering()
    {
        QFETCH(int, entry);
        QFETCH(QStringList, firsts);
        QVERIFY(ArchiveFiles::make(archive(), sampleCards()));
        load();
        // The entry's field index, so the box read below is the one the order sorts by.
        const int field = ArchiveSchema::OrderFields[entry];
        order()->setCurrentIndex(entry);
        // Choosing an entry in the list does not reorder the cards; only cmdOrdina applies the
        // choice.
        if (entry != 0)
            QCOMPARE(box(0)->text(), "bianchi"); // picking alone changes nothing
        click("cmdOrdina");
        QStringList seen;
        // Visits every card with next, reading the sorted field before each move.
        for (int i = 0; i < firsts.size(); ++i) {
            seen << box(field)->text();
            QTest::mouseClick(arrow("next"), Qt::LeftButton);
        }
        QCOMPARE(seen, firsts);
        QCOMPARE(box(field)->text(), firsts.last()); // next on the last card stays there
        QTest::mouseClick(arrow("first"), Qt::LeftButton);
        QCOMPARE(box(field)->text(), firsts.first());
        QTest::mouseClick(arrow("previous"), Qt::LeftButton);
        // previous on the first card stays on the first card.
        QCOMPARE(box(field)->text(), firsts.first());
        QTest::mouseClick(arrow("last"), Qt::LeftButton);
        QCOMPARE(box(field)->text(), firsts.last());
        // Every move returns the focus to the surname box and leaves the buttons at "101".
        QCOMPARE(QApplication::focusWidget(), box(0));
        QCOMPARE(states(), "101");
    }

    void ordinaBeforeLoadingOpensNothing()
    {
        click("cmdOrdina");
        // Either no box or the no-record box is accepted, but the archive file must not be
        // created.
        QVERIFY(dialogs().boxes.isEmpty() || lastBox() == NoRecord);
        QVERIFY(!QFile::exists(archive()));
    }

    // --- the button-state table ---------------------------------------------------------------

    void buttonStates_data()
    {
        // "loaded" loads the sample archive, "file" only writes it, and "none" leaves the folder
        // empty, so load and create meet no file.
        QTest::addColumn<QString>("setup"); // "loaded", "file" (not loaded) or "none"
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("before"); // N S C
        QTest::addColumn<QString>("after");
        QTest::newRow("arrow") << "loaded"
                               << "next"
                               << "010"
                               << "101";
        QTest::newRow("load succeeded") << "file"
                                        << "load"
                                        << "010"
                                        << "101";
        QTest::newRow("load failed") << "none"
                                     << "load"
                                     << "010"
                                     << "010";
        QTest::newRow("ordina succeeded") << "loaded"
                                          << "ordina"
                                          << "010"
                                          << "101";
        QTest::newRow("ordina failed") << "loaded"
                                       << "ordina after removal"
                                       << "010"
                                       << "010";
        // A new card disables new and delete and enables save until the card is saved or dropped.
        QTest::newRow("N succeeded") << "loaded"
                                     << "N"
                                     << "111"
                                     << "010";
        // With nothing loaded, new fails and the starting state is left as it was.
        QTest::newRow("N failed") << "none"
                                  << "N"
                                  << "100"
                                  << "100";
        QTest::newRow("S with a surname") << "loaded"
                                          << "S"
                                          << "010"
                                          << "101";
        // OK on the missing-surname question keeps the new card pending, so only save stays
        // enabled.
        QTest::newRow("S without surname, OK") << "loaded"
                                               << "S empty OK"
                                               << "010"
                                               << "010";
        // Cancel drops the new card and returns to a shown card.
        QTest::newRow("S without surname, Cancel") << "loaded"
                                                   << "S empty Cancel"
                                                   << "010"
                                                   << "101";
        QTest::newRow("C confirmed") << "loaded"
                                     << "C yes"
                                     << "011"
                                     << "101";
        // No on the confirmation deletes nothing and leaves the buttons untouched.
        QTest::newRow("C not confirmed") << "loaded"
                                         << "C no"
                                         << "011"
                                         << "011";
        QTest::newRow("T found") << "loaded"
                                 << "T Rossi"
                                 << "010"
                                 << "101";
        // A search that finds nothing still sets the state of a shown card.
        QTest::newRow("T not found") << "loaded"
                                     << "T zzz"
                                     << "010"
                                     << "101";
        // With no text queued the search dialog gives nothing and the buttons are not touched.
        QTest::newRow("T empty") << "loaded"
                                 << "T"
                                 << "010"
                                 << "010";
        QTest::newRow("archive created") << "none"
                                         << "create"
                                         << "010"
                                         << "010";
    }
    void buttonStates()
    {
        QFETCH(QString, setup);
        QFETCH(QString, action);
        QFETCH(QString, before);
        QFETCH(QString, after);
        if (setup != "none")
            QVERIFY(ArchiveFiles::make(archive(), sampleCards()));
        if (setup == "loaded")
            load();
        // Every save row first needs a new card pending, made before the starting state is forced.
        if (action.startsWith("S"))
            click("cmdNuovaScheda");
        // The starting state is set after setup and after any new card, so "before" is exactly
        // what the action starts from.
        setStates(before);
        if (action == "next") {
            QTest::mouseClick(arrow("next"), Qt::LeftButton);
        } else if (action == "load") {
            click("cmdCaricaDb");
        } else if (action == "ordina") {
            click("cmdOrdina");
        } else if (action == "ordina after removal") {
            // With the file removed under the loaded archive, applying the order fails with the
            // no-record box and leaves the buttons alone.
            QVERIFY(QFile::remove(archive()));
            click("cmdOrdina");
            QCOMPARE(lastBox(), NoRecord);
        } else if (action == "N") {
            click("cmdNuovaScheda");
        } else if (action == "S") {
            QTest::keyClicks(box(0), "Verdi");
            click("cmdSalvaScheda");
        } else if (action.startsWith("S empty")) {
            dialogs().answers = {action.endsWith("OK") ? MsgAnswer::Ok : MsgAnswer::Cancel};
            click("cmdSalvaScheda");
        } else if (action.startsWith("C")) {
            dialogs().answers = {action.endsWith("yes") ? MsgAnswer::Yes : MsgAnswer::No};
            click("cmdCancellaScheda");
        } else if (action.startsWith("T")) {
            // mid(2) drops the "T " prefix; for the bare "T" row it is empty and no text is
            // queued.
            const QString text = action.mid(2);
            if (!text.isEmpty())
                dialogs().inputAnswers = {text};
            click("cmdTrovaScheda");
        } else if (action == "create") {
            click("sscCreaArc");
        }
        QCOMPARE(states(), after);
    }

    // --- cards ----------------------------------------------------------------------------------

    void commandsBeforeLoading_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("beeps");
        QTest::addColumn<QString>("message");
        // Before loading every command fails with one Critical box under the product title; new
        // gets a longer message than the others.
        QTest::newRow("N") << "cmdNuovaScheda" << QList<int>{} << "" << 1
                           << "Nessun record corrente! Provare a caricare il database.";
        // Delete beeps twice: once with the confirmation question and once with the failure.
        QTest::newRow("C") << "cmdCancellaScheda" << QList<int>{MsgAnswer::Yes} << "" << 2 << NoRecord;
        QTest::newRow("T") << "cmdTrovaScheda" << QList<int>{} << "Rossi" << 1 << NoRecord;
        QTest::newRow("S, Cancel") << "cmdSalvaScheda" << QList<int>{MsgAnswer::Cancel} << "" << 1 << NoRecord;
    }
    void commandsBeforeLoading()
    {
        QFETCH(QString, button);
        QFETCH(QList<int>, answers);
        QFETCH(QString, input);
        QFETCH(int, beeps);
        QFETCH(QString, message);
        dialogs().answers = answers;
        if (!input.isEmpty())
            dialogs().inputAnswers = {input};
        click(button.toLatin1().constData());
        QCOMPARE(m_fake->beeper.count, beeps);
        QCOMPARE(lastBox(), message);
        QCOMPARE(dialogs().boxes.last().style, MsgStyle::Critical);
        QCOMPARE(dialogs().boxes.last().title, Title);
        // No command changes the buttons, and nothing creates the archive file.
        QCOMPARE(states(), "111");
        QVERIFY(!QFile::exists(archive()));
    }

    void saveWithoutSurnameAsks()
    {
        QVERIFY(ArchiveFiles::make(archive(), sampleCards()));
        load();
        click("cmdNuovaScheda");
        QTest::keyClicks(box(1), "Senza cognome");
        // OK on the missing-surname question keeps the card, so the name typed stays pending and
        // the focus goes back to the surname box.
        dialogs().answers = {MsgAnswer::Ok};
        click("cmdSalvaScheda");
        QCOMPARE(lastBox(), "Inserire un nome !");
        QCOMPARE(dialogs().boxes.last().style, MsgStyle::OkCancelExclamation);
        QCOMPARE(dialogs().boxes.last().title, Title);
        QCOMPARE(QApplication::focusWidget(), box(0));
        QCOMPARE(box(1)->text(), "Senza cognome"); // still pending

        // Cancel drops the pending card; the four stored cards show it was never written.
        dialogs().answers = {MsgAnswer::Cancel};
        click("cmdSalvaScheda");
        QCOMPARE(box(0)->text(), "bianchi"); // the card dropped, the one before shown
        QCOMPARE(stored().size(), 4);
    }

    void newCardIsSaved()
    {
        QVERIFY(ArchiveFiles::make(archive(), sampleCards()));
        load();
        click("cmdNuovaScheda");
        for (int i = 0; i < 11; ++i)
            QVERIFY(i == 10 ? notes()->toPlainText().isEmpty() : box(i)->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), box(0));
        // 28 characters fit, accented ones too; more are not taken.
        const QString accented = QString::fromUtf8("àèéìòùÀÈÉÌÒÙçÇäöüÄÖÜñÑâêîôûÂ");
        QCOMPARE(accented.size(), 28);
        // Thirty characters are typed and only the first 28 are kept.
        typeText(box(0), accented + QString::fromUtf8("ÊÎ"));
        QCOMPARE(box(0)->text(), accented);
        QTest::keyClicks(box(7), "333-44/55");
        QTest::keyClicks(notes(), "prima riga");
        QTest::keyClick(notes(), Qt::Key_Return);
        QTest::keyClicks(notes(), "seconda");
        click("cmdSalvaScheda");
        // Saving shows the first card of the surname order; the accented surname sorts before
        // bianchi.
        QCOMPARE(box(0)->text(), accented); // the first card of the order: "à" sorts with the a's
        QCOMPARE(states(), "101");

        const QList<QStringList> cards = stored();
        QCOMPARE(cards.size(), 5);
        // stored() sorts by surname as well, so the new card comes first there too.
        QCOMPARE(cards.first()[0], accented);
        QCOMPARE(cards.first()[7], "333-44/55");
        QCOMPARE(cards.first()[10], "prima riga\nseconda");
        // toString gives an empty string for a field left empty.
        QCOMPARE(cards.first()[1], QString());

        // A surname of blanks is a surname.
        click("cmdNuovaScheda");
        // Two blanks are enough to pass the surname check without the question box.
        QTest::keyClicks(box(0), "  ");
        click("cmdSalvaScheda");
        QCOMPARE(stored().size(), 6);
    }

    void deleteCard()
    {
        QVERIFY(ArchiveFiles::make(archive(), sampleCards()));
        load();
        // From bianchi, next leads to D'Angelo in surname order.
        QTest::mouseClick(arrow("next"), Qt::LeftButton);
        QCOMPARE(box(0)->text(), "D'Angelo");
        dialogs().answers = {MsgAnswer::Yes};
        click("cmdCancellaScheda");
        // The confirmation question itself comes with a beep.
        QCOMPARE(m_fake->beeper.count, 1);
        QCOMPARE(dialogs().boxes.last().text, "Si vuole veramente eliminare la scheda corrente ?");
        QCOMPARE(dialogs().boxes.last().style, MsgStyle::YesNoQuestion);
        QCOMPARE(dialogs().boxes.last().title, Title);
        // After the deletion the first card is shown again.
        QCOMPARE(box(0)->text(), "bianchi");
        QCOMPARE(stored().size(), 3);

        dialogs().answers = {MsgAnswer::No};
        click("cmdCancellaScheda");
        QCOMPARE(stored().size(), 3);
    }

    void deleteInAnEmptyArchive()
    {
        QVERIFY(ArchiveFiles::make(archive(), {}));
        load();
        dialogs().answers = {MsgAnswer::Yes};
        click("cmdCancellaScheda");
        // Two beeps: the confirmation question and the no-record box, since the empty archive has
        // no card to delete.
        QCOMPARE(m_fake->beeper.count, 2);
        QCOMPARE(lastBox(), NoRecord);
    }

    // Text typed into a card is stored when the card is left, and a store that fails is said.
    void editsAreStoredOnMove()
    {
        QVERIFY(ArchiveFiles::make(archive(), sampleCards()));
        load();
        box(1)->selectAll();
        QTest::keyClicks(box(1), "Annamaria");
        // Moving away from an edited card stores the edit before the move.
        QTest::mouseClick(arrow("next"), Qt::LeftButton);
        QCOMPARE(stored().first()[1], "Annamaria");

        box(1)->selectAll();
        QTest::keyClicks(box(1), "Perduta");
        // The file is removed under the loaded archive, so the next store fails.
        QVERIFY(QFile::remove(archive()));
        QTest::mouseClick(arrow("next"), Qt::LeftButton);
        QCOMPARE(m_fake->beeper.count, 1);
        QVERIFY(lastBox().startsWith("Impossibile registrare le modifiche della scheda !"));
        // A failed store keeps the typed text in the box.
        QCOMPARE(box(1)->text(), "Perduta"); // still there to be saved elsewhere
    }

    // A new card is stored by a move with the arrows, whatever the number of cards.
    void newCardIsStoredByAnArrow_data()
    {
        QTest::addColumn<int>("cards");
        QTest::addColumn<QString>("arrowName");
        // An empty archive with each arrow, then an archive of one card with next.
        QTest::newRow("empty archive, next") << 0 << "next";
        QTest::newRow("empty archive, first") << 0 << "first";
        QTest::newRow("empty archive, last") << 0 << "last";
        QTest::newRow("empty archive, previous") << 0 << "previous";
        QTest::newRow("one card, next") << 1 << "next";
    }
    void newCardIsStoredByAnArrow()
    {
        QFETCH(int, cards);
        QFETCH(QString, arrowName);
        // mid(0, cards) gives no sample card or just the first one.
        QVERIFY(ArchiveFiles::make(archive(), sampleCards().mid(0, cards)));
        load();
        click("cmdNuovaScheda");
        QCOMPARE(states(), "010");
        typeText(box(0), "Verdi");
        QTest::mouseClick(arrow(arrowName.toLatin1().constData()), Qt::LeftButton);
        QCOMPARE(states(), "101");
        QVERIFY(dialogs().boxes.isEmpty());
        const QList<QStringList> all = stored();
        QCOMPARE(all.size(), cards + 1);
        QCOMPARE(all.last()[0], "Verdi");
        // The stored card is the one shown afterwards: the only card, or the last one when it
        // sorts after the single existing card.
        QCOMPARE(box(0)->text(), "Verdi"); // the only card (or, in order, the last)
        QCOMPARE(QApplication::focusWidget(), box(0));

        // A new card left blank is dropped by the arrow, not stored.
        click("cmdNuovaScheda");
        // A new card with nothing typed is dropped by the arrow instead of being stored as an
        // empty card.
        QTest::mouseClick(arrow(arrowName.toLatin1().constData()), Qt::LeftButton);
        QCOMPARE(stored().size(), cards + 1);
        QCOMPARE(states(), "101");
    }

    // Fields the user did not change keep, when another field of the card is stored, the very
    // bytes the file holds: a value longer than its field, bytes that are no UTF-8, the
    // no-break spaces, tabs and CR LF of a note.
    void untouchedFieldsKeepTheirBytes_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QByteArray>("bytes");
        // 44 characters in a 28-character field.
        QTest::newRow("too long for its field") << "Cognome" << QByteArray("Lunghissimo").repeated(4);
        QTest::newRow("postal code too long") << "Cod postale" << QByteArray("00100-ROMA");
        QTest::newRow("byte FF") << "Cognome" << QByteArray("Ross\xFFi");
        // A surrogate half written as three UTF-8-like bytes, not valid UTF-8.
        QTest::newRow("lone surrogate, CESU bytes") << "Cognome" << QByteArray("A\xED\xA0\x80");
        QTest::newRow("note: no-break space, tab, CR LF") << "Commenti"
                                                          << QByteArray("uno\xC2\xA0"
                                                                        "due\ttre\r\nquattro");
        QTest::newRow("note with bytes FF") << "Commenti" << QByteArray("\xFF\xFE");
    }
    void untouchedFieldsKeepTheirBytes()
    {
        QFETCH(QString, field);
        QFETCH(QByteArray, bytes);
        // A single card, so the card the byte query reads is the one edited here.
        QVERIFY(ArchiveFiles::make(archive(), sampleCards().mid(0, 1)));
        // The bytes are written before loading, while no connection holds the file.
        QVERIFY(writeBytes(field, bytes));
        load();
        box(1)->selectAll();
        typeText(box(1), "Maria");
        QTest::mouseClick(arrow("next"), Qt::LeftButton);
        QVERIFY(dialogs().boxes.isEmpty());
        QCOMPARE(stored().first()[1], "Maria");
        // The field nobody touched must read back byte for byte, as hex, after another field of
        // the same card was stored.
        QCOMPARE(storedBytes(field), bytes.toHex().toUpper());
    }

    // What a field holds is shown whole, even beyond its size; it can be shortened but never
    // grows, and the part the user kept is stored as it was.
    void tooLongValueIsShownWhole()
    {
        // 40 characters, more than the 28 the surname field allows.
        const QString longName = QStringLiteral("Abcdefghij").repeated(4);
        QList<QStringList> cards = sampleCards().mid(0, 1);
        cards[0][0] = longName;
        QVERIFY(ArchiveFiles::make(archive(), cards));
        load();
        QCOMPARE(box(0)->text(), longName);
        box(0)->end(false);
        // The box is already past its limit, so the typed character is refused.
        typeText(box(0), "k");
        QCOMPARE(box(0)->text(), longName);
        QTest::keyClick(box(0), Qt::Key_Backspace);
        QTest::keyClick(box(0), Qt::Key_Backspace);
        typeText(box(0), "Z");
        // Two backspaces and one letter give 39 characters: shortening is allowed, growing is not.
        const QString edited = longName.chopped(2) + "Z";
        QCOMPARE(box(0)->text(), edited);
        QTest::mouseClick(arrow("next"), Qt::LeftButton);
        QCOMPARE(stored().first()[0], edited);
    }

    // Every character a note holds stays when the note itself is edited.
    void editedNoteKeepsEveryCharacter_data()
    {
        QTest::addColumn<QString>("note");
        QTest::newRow("no-break spaces and a tab") << "uno" + Nbsp + "due\ttre" + Nbsp;
        QTest::newRow("lines ending CR LF") << "prima\r\nseconda" + Nbsp + "riga\r\n";
        QTest::newRow("lines ending LF") << "prima\nseconda";
        QTest::newRow("pictures and marks") << Picture + MarkedE + QChar(0x2028) + "fine";
    }
    void editedNoteKeepsEveryCharacter()
    {
        QFETCH(QString, note);
        QList<QStringList> cards = sampleCards().mid(0, 1);
        // The sample card has eight values; three more make eleven, with the note at index 10.
        cards[0] << ""
                 << "" << note;
        QVERIFY(ArchiveFiles::make(archive(), cards));
        load();
        // The cursor goes to the end so the typed character follows the whole note.
        notes()->moveCursor(QTextCursor::End);
        typeText(notes(), "!");
        QTest::mouseClick(arrow("next"), Qt::LeftButton);
        QCOMPARE(stored().first()[10], note + "!");
    }

    // Limits count characters as a person sees them, typed or pasted, and the saved card
    // holds what the box shows.
    void limitsCountCharacters_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<bool>("paste");
        QTest::newRow("emoji typed") << Picture << false;
        QTest::newRow("emoji pasted") << Picture << true;
        QTest::newRow("letter and mark typed") << MarkedE << false;
        QTest::newRow("letter and mark pasted") << MarkedE << true;
        QTest::newRow("accented letter pasted") << QString(QChar(0xE8)) << true;
    }
    void limitsCountCharacters()
    {
        QFETCH(QString, character);
        QFETCH(bool, paste);
        QVERIFY(ArchiveFiles::make(archive(), sampleCards()));
        load();
        click("cmdNuovaScheda");
        typeText(box(0), "A");
        if (paste) {
            // Forty copies pasted at once must be cut to what fits.
            QGuiApplication::clipboard()->setText(character.repeated(40));
            QTest::keyClick(box(0), Qt::Key_V, Qt::ControlModifier);
        } else {
            // Forty key events each carry the whole character as text, an emoji or a letter with
            // its mark, as one key press would.
            for (int i = 0; i < 40; ++i)
                QTest::sendKeyEvent(QTest::Click, box(0), Qt::Key_unknown, character, Qt::NoModifier);
        }
        // The limit counts characters as a reader sees them: "A" and 27 more make 28, whatever
        // their UTF-16 length.
        const QString expected = "A" + character.repeated(27);
        QCOMPARE(box(0)->text(), expected);
        // A paste into a full box takes nothing; one replacing a selection takes what fits.
        box(0)->setSelection(1, character.size() * 2);
        QGuiApplication::clipboard()->setText("xyz");
        QTest::keyClick(box(0), Qt::Key_V, Qt::ControlModifier);
        // Removing two characters leaves 26, so room for two: "xy" is taken and "z" refused,
        // giving "Axy" and 25 characters.
        QCOMPARE(box(0)->text(), "Axy" + character.repeated(25));
        click("cmdSalvaScheda");
        QCOMPARE(stored().first()[0], "Axy" + character.repeated(25));
    }

    void failedSaveIsReported()
    {
        QVERIFY(ArchiveFiles::make(archive(), sampleCards()));
        load();
        click("cmdNuovaScheda");
        QTest::keyClicks(box(0), "Nuovo");
        // Removing the file under the loaded archive makes the save fail.
        QVERIFY(QFile::remove(archive()));
        click("cmdSalvaScheda");
        QVERIFY(lastBox().startsWith("Impossibile salvare la scheda !"));
        QCOMPARE(box(0)->text(), "Nuovo");
        // The card stays pending with its text and the buttons stay at "010".
        QCOMPARE(states(), "010");
    }

    // The user may read the archive but not write its file, or not its folder (where the
    // engine keeps its journal): cards are shown, every change is refused with the reason,
    // the typed text stays and the file is left as it was.
    void readOnlyArchive_data()
    {
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<int>("folderMode");
        // Either the file is read-only in a writable folder, or the file is writable in a folder
        // that cannot be written.
        QTest::newRow("file") << 0444 << 0777;
        QTest::newRow("folder") << 0666 << 0555;
    }

    void readOnlyArchive()
    {
        QFETCH(int, fileMode);
        QFETCH(int, folderMode);
        QVERIFY(ArchiveFiles::make(archive(), sampleCards()));
        const QByteArray before = ArchiveFiles::contents(archive());
        QCOMPARE(::chmod(QFile::encodeName(archive()).constData(), mode_t(fileMode)), 0);
        QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), mode_t(folderMode)), 0);
        const FileSystemUser user;
        QVERIFY(user.checked());

        // Reading must still work: load succeeds and shows the first card.
        load();
        QCOMPARE(box(0)->text(), "bianchi");

        box(1)->selectAll();
        QTest::keyClicks(box(1), "Annamaria");
        QTest::mouseClick(arrow("next"), Qt::LeftButton);
        // A refused store names the read-only cause in its message.
        QVERIFY2(lastBox().startsWith("Impossibile registrare le modifiche della scheda !")
                     && lastBox().contains("sola lettura"),
                 qPrintable(lastBox()));
        QCOMPARE(box(1)->text(), "Annamaria");

        dialogs().answers = {MsgAnswer::Yes};
        click("cmdCancellaScheda");
        QVERIFY2(lastBox().startsWith("Impossibile eliminare la scheda !") && lastBox().contains("sola lettura"),
                 qPrintable(lastBox()));

        click("cmdNuovaScheda");
        QTest::keyClicks(box(0), "Nuovo");
        click("cmdSalvaScheda");
        QVERIFY2(lastBox().startsWith("Impossibile salvare la scheda !") && lastBox().contains("sola lettura"),
                 qPrintable(lastBox()));
        QCOMPARE(box(0)->text(), "Nuovo");
        QCOMPARE(states(), "010");
        // After every refused change the file's bytes are the same as before loading.
        QCOMPARE(ArchiveFiles::contents(archive()), before);
    }

    // --- search ---------------------------------------------------------------------------------

    void search_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found"); // empty: not found
        // The rows expect the first card, in the order applied, among those whose field sorts at
        // or after the text, ignoring case and accents: "ro" finds only Rossi, and "ERC" finds
        // Èrcoli before Rossi.
        QTest::newRow("first letters") << 0 << "ro"
                                       << "Rossi";
        QTest::newRow("case and accent") << 0 << QString::fromUtf8("ERC") << QString::fromUtf8("Èrcoli");
        QTest::newRow("quote") << 0 << "D'"
                               << "D'Angelo";
        // Quotes, SQL keywords, pattern characters and brackets must raise no error; each of these
        // rows expects the first card in surname order, bianchi.
        QTest::newRow("injection") << 0 << "' OR 1=1 --"
                                   << "bianchi";
        QTest::newRow("percent") << 0 << "%"
                                 << "bianchi";
        QTest::newRow("underscore") << 0 << "_"
                                    << "bianchi";
        QTest::newRow("backslash and brackets") << 0 << "\\[]"
                                                << "bianchi";
        QTest::newRow("double quote") << 0 << "\""
                                      << "bianchi";
        QTest::newRow("after every surname") << 0 << "zz"
                                             << "";
        // In postal code order, the codes at or after "3" are "50100" and "9", and "50100" comes
        // first, so D'Angelo is found.
        QTest::newRow("postal code as text") << 2 << "3"
                                             << "D'Angelo";
        // In town order, Firenze is the first town at or after "fi".
        QTest::newRow("town") << 3 << "fi"
                              << "D'Angelo";
    }
    void search()
    {
        QFETCH(int, entry);
        QFETCH(QString, text);
        QFETCH(QString, found);
        QVERIFY(ArchiveFiles::make(archive(), sampleCards()));
        load();
        order()->setCurrentIndex(entry);
        click("cmdOrdina");
        // Starting on the last card makes it visible whether a search moved to another card.
        QTest::mouseClick(arrow("last"), Qt::LeftButton);
        const QString shown = box(0)->text();
        dialogs().inputAnswers = {text};
        click("cmdTrovaScheda");
        QCOMPARE(dialogs().inputs.last().prompt, "Inserire la stringa di ricerca.");
        QCOMPARE(dialogs().inputs.last().title, Title);
        if (found.isEmpty()) {
            // A failed search shows an Exclamation box and keeps the card that was shown.
            QCOMPARE(lastBox(), "Nessuna scheda trovata !");
            QCOMPARE(dialogs().boxes.last().style, MsgStyle::Exclamation);
            QCOMPARE(box(0)->text(), shown);
        } else {
            QVERIFY(dialogs().boxes.isEmpty());
            QCOMPARE(box(0)->text(), found);
        }
        // No search beeps, whether it finds a card or not.
        QCOMPARE(m_fake->beeper.count, 0);
    }

    // The field follows the list, the order stays the one last applied.
    void searchAfterPickingAnotherField()
    {
        QVERIFY(ArchiveFiles::make(archive(), sampleCards()));
        load();
        // Only the list changes; cmdOrdina is not pressed, so the cards stay in surname order
        // while the search uses the town field.
        order()->setCurrentIndex(3); // Città, not applied
        dialogs().inputAnswers = {"A"};
        click("cmdTrovaScheda");
        // Every town is after "A"; in surname order the first card wins.
        QCOMPARE(box(0)->text(), "bianchi");
        dialogs().inputAnswers = {"G"};
        click("cmdTrovaScheda");
        QCOMPARE(box(0)->text(), "Rossi"); // Milano is the first town after "G", in surname order
    }

    void searchCancelledChangesNothing()
    {
        QVERIFY(ArchiveFiles::make(archive(), sampleCards()));
        load();
        QTest::mouseClick(arrow("last"), Qt::LeftButton);
        // No input answer is queued, so the search dialog is cancelled.
        click("cmdTrovaScheda"); // cancelled
        // An empty string is also taken as no search: the last card stays and no box appears.
        dialogs().inputAnswers = {""};
        click("cmdTrovaScheda");
        QCOMPARE(box(0)->text(), "Rossi");
        QVERIFY(dialogs().boxes.isEmpty());
    }

    // --- order and search as an Italian reader expects ------------------------------------------

    void apostrophesAreOneLetter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found");
        QTest::newRow("plain apostrophe finds the typographic one") << "d'angelo" << QString::fromUtf8("D’Angelo");
        QTest::newRow("typographic apostrophe finds the plain one") << QString::fromUtf8("d’am") << "D'Amico";
        QTest::newRow("modifier letter apostrophe")
            << QString::fromUtf8("dell\u02BC") << QString::fromUtf8("Dell’Acqua");
        QTest::newRow("no-break space") << QString::fromUtf8("de\u00A0l") << "De Luca";
    }
    void apostrophesAreOneLetter()
    {
        QFETCH(QString, text);
        QFETCH(QString, found);
        // Surnames with plain, typographic and modifier apostrophes and with blanks, in no
        // particular order.
        const QStringList surnames = {"Di Maio",
                                      QString::fromUtf8("Dell’Acqua"),
                                      QString::fromUtf8("D’Angelo"),
                                      "De Luca",
                                      "Della Rocca",
                                      "D'Amico",
                                      "Dalla Via"};
        QList<QStringList> cards;
        for (const QString& surname : surnames)
            cards << QStringList{surname};
        QVERIFY(ArchiveFiles::make(archive(), cards));
        load();
        QStringList seen;
        for (int i = 0; i < surnames.size(); ++i) {
            seen << box(0)->text();
            QTest::mouseClick(arrow("next"), Qt::LeftButton);
        }
        // The plain and typographic apostrophes sort as the same letter: D'Amico, D’Angelo and
        // Dell’Acqua fall among the other D surnames as one sequence.
        QCOMPARE(seen, QStringList({"D'Amico", QString::fromUtf8("D’Angelo"), "Dalla Via", "De Luca",
                                    QString::fromUtf8("Dell’Acqua"), "Della Rocca", "Di Maio"}));
        dialogs().inputAnswers = {text};
        click("cmdTrovaScheda");
        QVERIFY(dialogs().boxes.isEmpty());
        QCOMPARE(box(0)->text(), found);
    }

    // --- the file for other tools ---------------------------------------------------------------

    void otherToolsUseTheArchive_data()
    {
        QTest::addColumn<bool>("earlier");
        QTest::newRow("created here") << false;
        QTest::newRow("made by an earlier build") << true;
    }
    // The stock sqlite3 tool checks the archive, adds to it and sorts it; the program then
    // shows what the tool added in its own order. An earlier build's archive is converted on
    // its first load, keeping every card.
    void otherToolsUseTheArchive()
    {
        QFETCH(bool, earlier);
        QList<QStringList> cards = sampleCards();
        // The earlier format declares every field with the program's own collation, which the
        // stock tool does not know, so it refuses even an integrity check.
        if (earlier) {
            QVERIFY(ArchiveFiles::makeEarlier(archive(), cards));
            const ToolRun refused = sqlite3(archive(), "PRAGMA integrity_check");
            QVERIFY2(!refused.ok && refused.err.contains("no such collation sequence"), qPrintable(refused.err));
        } else {
            click("sscCreaArc");
            QCOMPARE(lastBox(), "Creazione archivio ultimata !");
            dialogs().boxes.clear();
            // A created archive is filled on a connection of the test's own, before the frame
            // holds the file.
            auto db = DBEngine::OpenDatabase(archive(), true, false);
            ArchiveFiles::addCards(*db, cards);
        }
        // Read through its own connection while no one holds the file, to be compared after the
        // program's first load.
        const QList<QStringList> before = ArchiveFiles::read(archive());
        QCOMPARE(before.size(), cards.size());
        load();
        // The first load, which also converts an earlier archive, must keep every card and its
        // values.
        QCOMPARE(stored(), before);
        QCOMPARE(box(0)->text(), "bianchi");
        // Released so the stock tool can open the file.
        release();

        const ToolRun check = sqlite3(archive(), "PRAGMA integrity_check");
        QVERIFY2(check.ok, qPrintable(check.err));
        QCOMPARE(check.out, "ok\n");
        // Rows are added by the stock tool, one with an accented surname that only an Italian
        // order puts before bianchi.
        const ToolRun insert = sqlite3(archive(),
                                       QString::fromUtf8("INSERT INTO Nomi (Cognome, Nome, \"Società\") VALUES "
                                                         "('Zucchi', 'Ada', 'Omega'), ('àbaco', 'Bice', 'Alfa')"));
        QVERIFY2(insert.ok, qPrintable(insert.err));
        const ToolRun ordered = sqlite3(archive(), "SELECT Cognome FROM Nomi ORDER BY Cognome");
        QVERIFY2(ordered.ok, qPrintable(ordered.err));
        // Sorting by surname must work in the stock tool and return every card, the two new ones
        // included.
        QCOMPARE(ordered.out.split('\n', Qt::SkipEmptyParts).size(), cards.size() + 2);
        // A query on Nome, the column covered by Nome_Index, must work in the stock tool.
        const ToolRun byIndex = sqlite3(archive(), "SELECT count(*) FROM Nomi WHERE Nome = 'Ada'");
        QVERIFY2(byIndex.ok, qPrintable(byIndex.err));
        QCOMPARE(byIndex.out, "1\n");
        const ToolRun again = sqlite3(archive(), "PRAGMA integrity_check");
        QCOMPARE(again.out, "ok\n");

        load();
        // Loaded again, the program sorts the tool's rows in its own order: àbaco first and Zucchi
        // last.
        QCOMPARE(box(0)->text(), QString::fromUtf8("àbaco")); // in the Italian order, before "bianchi"
        QTest::mouseClick(arrow("last"), Qt::LeftButton);
        QCOMPARE(box(0)->text(), "Zucchi");
        QCOMPARE(stored().size(), cards.size() + 2);
    }

    // --- files that are not what they claim ------------------------------------------------------

    // A file's bytes with the middle one of its pages of the given kind (a leaf of a table or
    // of an index) overwritten with noise; empty when it has fewer than three such pages.
    static QByteArray damagedPage(QByteArray file, char pageType)
    {
        // The page size is stored big-endian at offsets 16 and 17 of the file's header.
        const int pageSize = (uchar(file[16]) << 8) | uchar(file[17]);
        QList<qsizetype> pages;
        // Scanning starts at the second page: the first page begins with the file header, not with
        // a page type byte.
        for (qsizetype p = pageSize; p < file.size(); p += pageSize)
            if (file[p] == pageType)
                pages << p;
        // Fewer than three pages of the kind would make the "middle" page the first or last one.
        if (pages.size() < 3)
            return {};
        // With five matching pages, pages.size() / 2 picks the third one.
        const qsizetype page = pages.at(pages.size() / 2);
        // The noise is computed from the byte offsets, so every run damages the page the same way.
        for (qsizetype i = page; i < page + pageSize; ++i)
            file[i] = char((i * 37 + 11) % 251);
        return file;
    }

    // Cards enough for several pages of each kind.
    static QList<QStringList> manyCards()
    {
        QList<QStringList> cards;
        // The surnames are padded to three digits so that text order follows the numbers and
        // Cognome000 comes first; the 40-character notes add size so each kind of page repeats.
        for (int i = 0; i < 300; ++i)
            cards << QStringList{QStringLiteral("Cognome%1").arg(i, 3, 10, QLatin1Char('0')),
                                 QStringLiteral("Nome%1").arg(i),
                                 "Ditta",
                                 QStringLiteral("Via Lunga %1").arg(i),
                                 "00100",
                                 "Roma",
                                 "Italia",
                                 "06-1",
                                 "",
                                 "",
                                 QString(40, 'n')};
        return cards;
    }

    void damagedArchiveIsOnlyRead_data()
    {
        QTest::addColumn<char>("pageType"); // the kind of page overwritten
        // In the file format, 0x0D marks a leaf page of a table and 0x0A a leaf page of an index.
        QTest::newRow("a page of the cards") << char(0x0D);
        QTest::newRow("a page of an index") << char(0x0A);
    }
    // A file whose pages are damaged is read, never written, until a sound copy takes its place.
    void damagedArchiveIsOnlyRead()
    {
        QFETCH(char, pageType);
        const QList<QStringList> cards = manyCards();
        QVERIFY(ArchiveFiles::make(archive(), cards));
        const QByteArray sound = ArchiveFiles::contents(archive());
        const QByteArray damaged = damagedPage(sound, pageType);
        // An empty result would mean the file had too few pages of this kind to damage one.
        QVERIFY(!damaged.isEmpty());
        QVERIFY(writeFile(archive(), damaged));

        click("cmdCaricaDb");
        // A damaged file never gets the loaded message; its own Critical box names the damage and
        // the read-only use.
        QVERIFY(!anyBox("Archivio caricato !"));
        QVERIFY2(lastBox().startsWith(QString::fromUtf8("L'archivio Pravdb1.mdb è danneggiato !"))
                     && lastBox().contains("sola lettura"),
                 qPrintable(lastBox()));
        QCOMPARE(dialogs().boxes.last().style, MsgStyle::Critical);
        QVERIFY(m_frame->dbNomi()->database()->isReadOnly());

        // Only when an index page is damaged can the cards themselves be read and shown.
        if (pageType == 0x0A) {
            // The cards' own pages are sound: they are shown, and every change is refused.
            QCOMPARE(box(0)->text(), "Cognome000");
            box(1)->selectAll();
            QTest::keyClicks(box(1), "Annamaria");
            QTest::mouseClick(arrow("next"), Qt::LeftButton);
            QVERIFY2(lastBox().contains("sola lettura"), qPrintable(lastBox()));
            dialogs().answers = {MsgAnswer::Yes};
            click("cmdCancellaScheda");
            QVERIFY2(lastBox().startsWith("Impossibile eliminare la scheda !"), qPrintable(lastBox()));
            click("cmdNuovaScheda");
            QTest::keyClicks(box(0), "Nuovo");
            click("cmdSalvaScheda");
            QVERIFY2(lastBox().startsWith("Impossibile salvare la scheda !"), qPrintable(lastBox()));
            dialogs().answers = {MsgAnswer::Cancel};
            // An empty surname with Cancel on the question drops the pending new card.
            box(0)->clear();
            click("cmdSalvaScheda"); // the new card dropped
        }
        // Nothing the test did changed a single byte of the damaged file.
        QCOMPARE(ArchiveFiles::contents(archive()), damaged);

        // A sound copy put in its place is loaded as usual and takes changes again.
        const QString copy = m_dir->filePath("copia.mdb");
        QVERIFY(writeFile(copy, sound));
        // The rename replaces the damaged file with the sound copy in one step, as a restore
        // would.
        QCOMPARE(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(archive()).constData()), 0);
        dialogs().boxes.clear();
        load();
        QVERIFY(!m_frame->dbNomi()->database()->isReadOnly());
        click("cmdNuovaScheda");
        QTest::keyClicks(box(0), "Nuovo");
        click("cmdSalvaScheda");
        // 300 cards and the new one: the sound archive takes changes again.
        QCOMPARE(stored().size(), 301);
    }

    // An earlier build's archive that cannot be converted is used as it is: its cards in the
    // Italian order (the program's queries name it), nothing written. One that cannot be
    // written says why it stays as it was; a damaged one is only read, as any damaged archive.
    void earlierArchiveUsedAsItIs_data()
    {
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("file read-only") << 0444 << 0777 << false;
        QTest::newRow("folder read-only") << 0666 << 0555 << false;
        QTest::newRow("damaged") << 0666 << 0777 << true;
    }
    void earlierArchiveUsedAsItIs()
    {
        QFETCH(int, fileMode);
        QFETCH(int, folderMode);
        QFETCH(bool, damaged);
        // 300 generated cards and the 4 samples, written in the earlier format.
        QVERIFY(ArchiveFiles::makeEarlier(archive(), manyCards() + sampleCards()));
        QByteArray before = ArchiveFiles::contents(archive());
        if (damaged) {
            // An index page is damaged, so the cards can still be read.
            before = damagedPage(before, char(0x0A)); // a page of an index: the cards can be read
            QVERIFY(!before.isEmpty());
            QVERIFY(writeFile(archive(), before));
        }
        // Both modes are applied in every row; the damaged row keeps the file and the folder
        // writable.
        QCOMPARE(::chmod(QFile::encodeName(archive()).constData(), mode_t(fileMode)), 0);
        QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), mode_t(folderMode)), 0);
        const FileSystemUser user;
        QVERIFY(user.checked());

        click("cmdCaricaDb");
        if (damaged) {
            QCOMPARE(dialogs().boxes.size(), 1);
            QVERIFY2(lastBox().startsWith(QString::fromUtf8("L'archivio Pravdb1.mdb è danneggiato !")),
                     qPrintable(lastBox()));
            QCOMPARE(dialogs().boxes.last().style, MsgStyle::Critical);
        } else {
            // Two boxes: the notice that the format cannot be updated, then the usual loaded
            // message.
            QCOMPARE(dialogs().boxes.size(), 2);
            QVERIFY2(dialogs().boxes[0].text.startsWith("Impossibile aggiornare il formato dell'archivio Pravdb1.mdb")
                         && dialogs().boxes[0].text.contains("sola lettura"),
                     qPrintable(dialogs().boxes[0].text));
            QCOMPARE(dialogs().boxes[0].style, MsgStyle::Exclamation);
            QCOMPARE(lastBox(), "Archivio caricato !");
        }
        // A damaged archive must be opened read-only; the other rows are not checked on this
        // point.
        QVERIFY(m_frame->dbNomi()->database()->isReadOnly() || !damaged);

        // Browsing, searching and ordering in the Italian order.
        QCOMPARE(box(0)->text(), "bianchi");
        QTest::mouseClick(arrow("next"), Qt::LeftButton);
        QCOMPARE(box(0)->text(), "Cognome000");
        dialogs().boxes.clear();
        // Èrcoli is the first surname at or after "e", its accent ignored.
        dialogs().inputAnswers = {"e"};
        click("cmdTrovaScheda");
        QVERIFY(dialogs().boxes.isEmpty());
        QCOMPARE(box(0)->text(), QString::fromUtf8("Èrcoli"));
        if (!damaged) {
            // The company order is applied through the earlier file's index, which also uses the
            // Italian order.
            order()->setCurrentIndex(1); // Società, through its index in the Italian order
            click("cmdOrdina");
            QVERIFY(dialogs().boxes.isEmpty());
            QCOMPARE(box(0)->text(), "Rossi"); // Acme
            QTest::mouseClick(arrow("next"), Qt::LeftButton);
            QCOMPARE(box(2)->text(), "Beta");
        }
        release();
        // After all the browsing, searching and ordering the file is byte for byte what it was.
        QCOMPARE(ArchiveFiles::contents(archive()), before);
    }

    // --- a full disk ------------------------------------------------------------------------------

    // A save that fails leaves the new card pending: no command acts on another card, and
    // each failure says what failed. The disk is a small tmpfs filled for real.
    void fullDiskKeepsThePendingCard()
    {
        // A 256 KiB tmpfs; the test is skipped, with the reason given, where no such disk can be
        // mounted.
        if (!m_disk.mount(m_dir->filePath("piccolo"), "256k"))
            QSKIP(qPrintable("this machine lets the test mount no small tmpfs to fill: " + m_disk.refusal()));
        const QString disk = m_disk.path();
        // The small disk becomes the current folder, so the frame's archive is the one on it.
        QVERIFY(QDir::setCurrent(disk));
        const QString file = QDir(disk).filePath(ArchiveSchema::FileName);
        QVERIFY(ArchiveFiles::make(file, {{"Bianchi"}, {"Rossi"}, {"Verdi"}}));
        load();
        const QString filler = QDir(disk).filePath("riempitivo");
        // The filler takes every free byte, so the next write on the disk fails.
        QVERIFY(m_disk.fill(filler));

        // A deletion that fails says why.
        dialogs().answers = {MsgAnswer::Yes};
        click("cmdCancellaScheda");
        QVERIFY2(lastBox().startsWith("Impossibile eliminare la scheda !") && lastBox().contains("pieno"),
                 qPrintable(lastBox()));
        // The deletion was refused and all three cards remain.
        QCOMPARE(stored().size(), 3);

        click("cmdNuovaScheda");
        QTest::keyClicks(box(0), "Scheda 9");
        click("cmdSalvaScheda");
        QVERIFY2(lastBox().startsWith("Impossibile salvare la scheda !") && lastBox().contains("pieno"),
                 qPrintable(lastBox()));
        // The failed save leaves the new card pending, so only save stays enabled.
        QCOMPARE(states(), "010");
        QCOMPARE(box(0)->text(), "Scheda 9");

        // A move stores the card first: it cannot, so the card stays and so do the buttons.
        QTest::mouseClick(arrow("next"), Qt::LeftButton);
        QVERIFY2(lastBox().startsWith("Impossibile registrare le modifiche della scheda !"), qPrintable(lastBox()));
        QCOMPARE(states(), "010");
        QCOMPARE(box(0)->text(), "Scheda 9");

        // So does a search, which then runs no search and finds nothing to report.
        dialogs().boxes.clear();
        dialogs().inputAnswers = {"r"};
        click("cmdTrovaScheda");
        QVERIFY(!anyBox("Nessuna scheda trovata !"));
        QVERIFY(!anyBox(NoRecord));
        QVERIFY2(lastBox().startsWith("Impossibile registrare le modifiche della scheda !"), qPrintable(lastBox()));
        QCOMPARE(states(), "010");
        QCOMPARE(box(0)->text(), "Scheda 9");

        // "Ordina", "Carica db" and a new archive store it first: only the store's own message.
        for (const char* command : {"cmdOrdina", "cmdCaricaDb", "sscCreaArc"}) {
            dialogs().boxes.clear();
            dialogs().answers = {MsgAnswer::Yes}; // the new archive asked for over the old one
            click(command);
            QVERIFY2(lastBox().startsWith("Impossibile registrare le modifiche della scheda !")
                         && lastBox().contains("pieno"),
                     qPrintable(command + (": " + lastBox())));
            // Creating a new archive shows two boxes, its overwrite question first and then the
            // store's failure; the other commands show only the failure.
            QCOMPARE(dialogs().boxes.size(), command[0] == 's' ? 2 : 1);
            QCOMPARE(states(), "010");
            QCOMPARE(box(0)->text(), "Scheda 9");
        }
        QCOMPARE(stored().size(), 3);

        // Nothing deletes the card that was shown before the new one.
        QVERIFY(!button("cmdCancellaScheda")->isEnabled());
        // Calling Delete on the data control directly, past the disabled button, throws and
        // deletes nothing.
        QVERIFY_THROWS_EXCEPTION(DbError, m_frame->dbNomi()->Delete());
        QCOMPARE(stored().size(), 3);

        // With room again the same card is saved.
        QVERIFY(QFile::remove(filler));
        // Removing the filler frees room, and the same pending card is saved.
        click("cmdSalvaScheda");
        QCOMPARE(states(), "101");
        QStringList surnames;
        for (const QStringList& card : stored())
            surnames << card[0];
        // Read in surname order, the saved card falls between Rossi and Verdi.
        QCOMPARE(surnames, QStringList({"Bianchi", "Rossi", "Scheda 9", "Verdi"}));
    }

    // --- telephone ------------------------------------------------------------------------------

    void telephoneKeys_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<int>("beeps");
        QTest::newRow("digits and separators") << 7 << "02/123-45"
                                               << "02/123-45" << 0;
        // Each of the letter, the blank and the plus is refused with a beep, three in all.
        QTest::newRow("letters, blank, plus") << 7 << "1a 2+3"
                                              << "123" << 3;
        // Only the telephone box, index 7, filters keys; the fax box takes any text.
        QTest::newRow("fax takes anything") << 8 << "+39 02 x"
                                            << "+39 02 x" << 0;
    }
    void telephoneKeys()
    {
        QFETCH(int, index);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(int, beeps);
        box(index)->clear();
        QTest::keyClicks(box(index), typed);
        QCOMPARE(box(index)->text(), kept);
        QCOMPARE(m_fake->beeper.count, beeps);
    }

    void telephoneEditingKeys()
    {
        QTest::keyClicks(box(7), "123");
        // Backspace is refused with a beep and leaves "123".
        QTest::keyClick(box(7), Qt::Key_Backspace);
        QCOMPARE(box(7)->text(), "123");
        QCOMPARE(m_fake->beeper.count, 1);
        QTest::keyClick(box(7), Qt::Key_Left);
        // Delete after moving left removes the "3" and does not beep.
        QTest::keyClick(box(7), Qt::Key_Delete);
        QCOMPARE(box(7)->text(), "12");
        QCOMPARE(m_fake->beeper.count, 1);
    }

    // Keys that type no character are not filtered, with the text X11 gives them (Delete is
    // U+007F, Ctrl+A is U+0001...) and with the empty text of Wayland; Backspace is refused.
    void telephoneKeysWithoutCharacters_data()
    {
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<QString>("kept"); // from "123", the cursor at the end
        QTest::addColumn<int>("beeps");
        // The text X11 gives to the Delete key.
        const QString del(QChar(0x7F));
        const Key left{Qt::Key_Left, "", 0};
        const Key home{Qt::Key_Home, "", 0};
        QTest::newRow("X11 Delete") << Keys{left, {Qt::Key_Delete, del, 0}} << "12" << 0;
        QTest::newRow("Wayland Delete") << Keys{left, {Qt::Key_Delete, "", 0}} << "12" << 0;
        // Home puts the cursor before the "1", so Delete removes it and leaves "23".
        QTest::newRow("Home then X11 Delete") << Keys{home, {Qt::Key_Delete, del, 0}} << "23" << 0;
        QTest::newRow("keypad Delete") << Keys{home, {Qt::Key_Delete, "", Qt::KeypadModifier}} << "23" << 0;
        // Two Shift+Left presses select "23", and Delete removes the selection, leaving "1".
        QTest::newRow("Shift+Left then X11 Delete") << Keys{{Qt::Key_Left, "", Qt::ShiftModifier},
                                                            {Qt::Key_Left, "", Qt::ShiftModifier},
                                                            {Qt::Key_Delete, del, 0}}
                                                    << "1" << 0;
        // The cursor moves to just after the "1", and the typed 9 goes there, giving "1923".
        QTest::newRow("End, Home, Right, digit")
            << Keys{{Qt::Key_End, "", 0}, home, {Qt::Key_Right, "", 0}, {Qt::Key_9, "9", 0}} << "1923" << 0;
        // Ctrl+Z undoes the cut and brings "123" back.
        QTest::newRow("X11 Ctrl+A, Ctrl+X, Ctrl+Z") << Keys{{Qt::Key_A, "\x01", Qt::ControlModifier},
                                                            {Qt::Key_X, "\x18", Qt::ControlModifier},
                                                            {Qt::Key_Z, "\x1a", Qt::ControlModifier}}
                                                    << "123" << 0;
        QTest::newRow("X11 Ctrl+A, Ctrl+X")
            << Keys{{Qt::Key_A, "\x01", Qt::ControlModifier}, {Qt::Key_X, "\x18", Qt::ControlModifier}} << "" << 0;
        QTest::newRow("Wayland Ctrl+A, Ctrl+C, Delete")
            << Keys{{Qt::Key_A, "", Qt::ControlModifier}, {Qt::Key_C, "", Qt::ControlModifier}, {Qt::Key_Delete, "", 0}}
            << "" << 0;
        // Backspace is refused, with a beep, even when its text is the backspace control
        // character.
        QTest::newRow("Backspace refused") << Keys{{Qt::Key_Backspace, "\b", 0}} << "123" << 1;
        QTest::newRow("Ctrl+Backspace refused") << Keys{{Qt::Key_Backspace, "\b", Qt::ControlModifier}} << "123" << 1;
        QTest::newRow("letter refused") << Keys{{Qt::Key_A, "a", 0}} << "123" << 1;
    }
    void telephoneKeysWithoutCharacters()
    {
        QFETCH(Keys, keys);
        QFETCH(QString, kept);
        QFETCH(int, beeps);
        QTest::keyClicks(box(7), "123");
        press(box(7), keys);
        QCOMPARE(box(7)->text(), kept);
        QCOMPARE(m_fake->beeper.count, beeps);
    }

    // Tab and Shift+Tab move the focus from every box, the notes too, and never type a tab.
    void tabMovesTheFocus_data()
    {
        QTest::addColumn<int>("index");
        // One row for each box, 0 to 10, the notes included.
        for (int i = 0; i <= 10; ++i)
            QTest::newRow(qPrintable(QStringLiteral("txtCampo(%1)").arg(i))) << i;
    }
    void tabMovesTheFocus()
    {
        QFETCH(int, index);
        QVERIFY(ArchiveFiles::make(archive(), sampleCards()));
        load();
        QWidget* here = m_frame->findChild<QWidget*>(QStringLiteral("txtCampo(%1)").arg(index));
        here->setFocus();
        QCOMPARE(QApplication::focusWidget(), here);
        // Tab is sent with its tab text, which a box that takes tabs would type.
        QTest::sendKeyEvent(QTest::Click, here, Qt::Key_Tab, QStringLiteral("\t"), Qt::NoModifier);
        QWidget* next = QApplication::focusWidget();
        QVERIFY(next && next != here);
        QTest::sendKeyEvent(QTest::Click, next, Qt::Key_Backtab, QString(), Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), here);
        // Shift+Tab from the box itself must move away from it as well.
        QTest::sendKeyEvent(QTest::Click, here, Qt::Key_Backtab, QString(), Qt::ShiftModifier);
        QVERIFY(QApplication::focusWidget() != here);
        // Moving to the next card stores the card, so a tab typed into any field would show up in
        // the stored values.
        QTest::mouseClick(arrow("next"), Qt::LeftButton);
        for (const QStringList& card : stored())
            for (const QString& value : card)
                QVERIFY2(!value.contains('\t'), qPrintable(value));
    }

    // A word longer than a line is laid out by trying the rest of it on every line, in time
    // that grows with the square of its length: while a note holds such a word, its lines
    // break anywhere. Notes of ordinary words still break at blanks, and a new card's note
    // sets the way afresh.
    void longWordNotesBreakAnywhere_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<bool>("anywhere");
        // 3000 short words, 21000 characters with the blanks between them.
        const QString words = QStringLiteral("parola ").repeated(3000);
        QTest::newRow("words") << words << "" << false;
        QTest::newRow("one long word") << QString(20000, 'x') << "" << true;
        QTest::newRow("long word after words") << words + QString(5000, 'x') << "" << true;
        QTest::newRow("long word pasted into words") << words << QString(5000, 'y') << true;
    }
    void longWordNotesBreakAnywhere()
    {
        QFETCH(QString, note);
        QFETCH(QString, pasted);
        QFETCH(bool, anywhere);
        QList<QStringList> cards = sampleCards().mid(0, 2);
        // The long note goes to Rossi, whose three extra values make eleven, with the note at
        // index 10.
        cards[0] << ""
                 << "" << note; // Rossi
        cards[1] << ""
                 << "" << QStringLiteral("breve nota"); // bianchi
        QVERIFY(ArchiveFiles::make(archive(), cards));
        // bianchi comes first, so one next shows the long note.
        load(); // bianchi first, then Rossi
        QTest::mouseClick(arrow("next"), Qt::LeftButton);
        QCOMPARE(notes()->toPlainText(), note);
        if (!pasted.isEmpty()) {
            notes()->moveCursor(QTextCursor::End);
            QGuiApplication::clipboard()->setText(pasted);
            QTest::keyClick(notes(), Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(notes()->toPlainText(), note + pasted);
        }
        QCOMPARE(notes()->wordWrapMode(),
                 anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
        // Grabbing the viewport paints it, which makes the text layout for the checks below.
        notes()->viewport()->grab();
        const QTextLayout* layout = notes()->document()->firstBlock().layout();
        QVERIFY(layout->lineCount() > 1);
        for (int i = 0; i < layout->lineCount(); ++i)
            QVERIFY(layout->lineAt(i).naturalTextWidth() <= notes()->viewport()->width());
        // For the words row, each line but the last must end on a blank: the character at the end
        // of each line's text.
        if (!anywhere) // every line but the last ends with a whole word
            for (int i = 0; i + 1 < layout->lineCount(); ++i)
                QCOMPARE(note.at(layout->lineAt(i).textStart() + layout->lineAt(i).textLength() - 1), QChar(' '));

        // The first card's short note returns the box to breaking at blanks.
        QTest::mouseClick(arrow("first"), Qt::LeftButton);
        QCOMPARE(notes()->toPlainText(), "breve nota");
        QCOMPARE(notes()->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    }

    void dialling_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("modemAnswer");
        QTest::addColumn<QString>("dialled");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("message"); // how the last box starts
        // With no number nothing is dialled, and the box says so.
        QTest::newRow("empty number") << "" << QStringList{"/dev/ttyACM0"} << QStringList{} << QList<int>{} << true
                                      << ""
                                      << ""
                                      << "La scheda corrente non ha un numero";
        // Separators are removed before dialling, so "02-123/4" is dialled as "021234" on the only
        // port.
        QTest::newRow("one modem") << "02-123/4" << QStringList{"/dev/ttyACM0"} << QStringList{} << QList<int>{} << true
                                   << "/dev/ttyACM0 021234"
                                   << ""
                                   << "Composizione del numero 02-123/4 in corso.";
        // With two modems the input answer "2" chooses the second port.
        QTest::newRow("two modems, second chosen") << "055" << QStringList{"/dev/ttyS0", "/dev/ttyUSB0"}
                                                   << QStringList{"2"} << QList<int>{} << true << "/dev/ttyUSB0 055"
                                                   << ""
                                                   << "Composizione";
        // The modem is told to fail, so the dial is tried and the failure shown.
        QTest::newRow("modem fails") << "055" << QStringList{"/dev/ttyACM0"} << QStringList{} << QList<int>{} << false
                                     << "/dev/ttyACM0 055"
                                     << ""
                                     << "Impossibile comporre il numero !";
        // With no modem and Yes, the number goes to the telephone link with its separators
        // removed, as "0551".
        QTest::newRow("no modem, handed over")
            << "055-1" << QStringList{} << QStringList{} << QList<int>{MsgAnswer::Yes} << true << ""
            << "0551"
            << "Nessun modem trovato.";
        QTest::newRow("no modem, kept") << "055" << QStringList{} << QStringList{} << QList<int>{MsgAnswer::No} << true
                                        << ""
                                        << ""
                                        << "Nessun modem trovato.";
    }
    void dialling()
    {
        QFETCH(QString, number);
        QFETCH(QStringList, ports);
        QFETCH(QStringList, inputs);
        QFETCH(QList<int>, answers);
        QFETCH(bool, modemAnswer);
        QFETCH(QString, dialled);
        QFETCH(QString, link);
        QFETCH(QString, message);
        box(7)->setText(number);
        m_modem.present = ports;
        m_modem.dialAnswer = modemAnswer;
        dialogs().inputAnswers = inputs;
        dialogs().answers = answers;
        click("sscShowTel");
        // Each dial is recorded as its port and number.
        QCOMPARE(m_modem.dialled.join(','), dialled);
        QCOMPARE(m_telephone.calls.join(','), link);
        QVERIFY2(lastBox().startsWith(message), qPrintable(lastBox()));
        // However the dial ends, the modem is never left with the line taken.
        QVERIFY(!m_modem.callUp); // never left off the hook
        // One hang-up only when a number was dialled and the modem answered; no hang-up otherwise.
        QCOMPARE(m_modem.hangUps, modemAnswer && !dialled.isEmpty() ? 1 : 0);
    }
};

// QTEST_MAIN creates the application the widgets and the clipboard need before running each test.
QTEST_MAIN(tst_AddressBook)
#include "tst_addressbook.moc"
