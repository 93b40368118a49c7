/*
 * Tests the vCard context menu by driving it through a FakePlatform and a MemoryArchive.
 * FakePlatform's dialogs hand out queued file and save answers and record every request and
 * message box. MemoryArchive keeps the cards in memory. Each test builds a Fixture, queues the
 * answers the menu will ask for, triggers an action or calls importCards or exportCards directly,
 * and then checks the recorded requests, the archive's cards and the text and style of the single
 * message shown. Files live in a temporary folder. Some tests make FIFOs, device nodes or names
 * that are not valid text, to check how refusals are reported.
 */
#include "FakePlatform.h"
#include "MemoryArchive.h"
#include "TestFiles.h"
#include "addressbook/VCardMenu.h"
#include "addressbook/VCardWriter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Builds a card with only a surname and a note holding a comma, a semicolon and a line break, so
// every card written or read back carries characters that vCard text must escape.
AddressCard person(const QString& surname)
{
    AddressCard c;
    c[CardField::Cognome] = surname;
    c[CardField::Commenti] = QStringLiteral("nota, con; segni\ne righe");
    return c;
}

// Returns the active popup only if it is a QMenu, otherwise null. Tests poll it to see whether a
// context menu event raised a menu.
QMenu* poppedUpMenu()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

} // namespace

// Holds one temporary folder for the whole test object, so paths returned by file() stay valid for
// as long as a test uses them.
class TestVCardMenu : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Members are built in declaration order, so platform and archive exist before menu receives
    // the context and the archive. The box is a child of frame and is freed with it. The menu is
    // given the frame, and popsUpOutsideTheBoxes shows that a context menu event on the frame pops
    // it up.
    struct Fixture
    {
        FakePlatform platform;
        MemoryArchive archive;
        QGroupBox frame;
        QLineEdit* box = new QLineEdit(&frame);
        VCardMenu menu{&frame, platform.context(), archive};
        Fixture()
        {
            // The box covers only 10..110 by 10..30 of the 400 by 300 frame. So the point (300,
            // 250) lies on the frame outside the box, while (5, 5) in box coordinates lies inside
            // it.
            frame.resize(400, 300);
            box->setGeometry(10, 10, 100, 20);
        }
    };

    // Writes content to name in the shared folder and returns its path. If writing fails it
    // returns an empty string, which would then reach the menu as the dialog's answer.
    QString file(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir.filePath(name);
        return writeFile(path, content) ? path : QString();
    }

private slots:
    void popsUpOutsideTheBoxes()
    {
        Fixture f;
        f.frame.show();
        // The frame must be shown and exposed so that mapToGlobal gives real screen coordinates
        // and a popup can open.
        QVERIFY(QTest::qWaitForWindowExposed(&f.frame));
        QContextMenuEvent onFrame(QContextMenuEvent::Mouse, QPoint(300, 250), f.frame.mapToGlobal(QPoint(300, 250)));
        QApplication::sendEvent(&f.frame, &onFrame);
        // QTRY_VERIFY processes events until the popup is active, because the menu may open only
        // after the event loop runs.
        QTRY_VERIFY(poppedUpMenu());
        QMenu* menu = poppedUpMenu();
        QCOMPARE(menu->objectName(), QString("mnuVCard"));
        QStringList texts;
        for (QAction* a : menu->actions()) {
            texts << a->text();
            QVERIFY(a->isEnabled());
        }
        // The empty text is the separator between the vCard commands and the synchronisation
        // commands. While the archive is loaded, every action, the separator included, must be
        // enabled.
        QCOMPARE(texts, (QStringList{"Importa schede da vCard...", "Esporta tutte le schede in vCard...", "",
                                     "Sincronizza con il server...", "Impostazioni di sincronizzazione..."}));
        menu->close();

        // Without an archive, the commands are there but disabled, and do nothing.
        f.archive.loaded = false;
        // The archive is marked not loaded after the menu has already been built and shown. The
        // actions must therefore follow the archive's current state, and triggering each disabled
        // one must open no dialog.
        for (QAction* a : f.menu.menu()->actions()) {
            QVERIFY(!a->isEnabled());
            a->trigger();
        }
        QVERIFY(f.platform.dialogs.fileRequests.isEmpty() && f.platform.dialogs.saveRequests.isEmpty());

        // A box keeps its own editing menu.
        QContextMenuEvent onBox(QContextMenuEvent::Mouse, QPoint(5, 5), f.box->mapToGlobal(QPoint(5, 5)));
        // The event goes straight to the line edit, which shows its own editing menu rather than
        // the vCard one. That popup is closed so nothing is left open when the test ends.
        QApplication::sendEvent(f.box, &onBox);
        QTRY_VERIFY(QApplication::activePopupWidget());
        QVERIFY(QApplication::activePopupWidget()->objectName() != QString("mnuVCard"));
        QApplication::activePopupWidget()->close();
    }

    // Each row gives the file's bytes, the number of cards the archive must end up with, the
    // summary text and the message style. In the first row the third card has no name property, so
    // it is skipped. Plain text with no card stores nothing and gets its own message.
    void imports_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("style");
        const QByteArray noName = "BEGIN:VCARD\r\nVERSION:3.0\r\nTEL:1\r\nEND:VCARD\r\n";
        QTest::newRow("two cards, one skipped")
            << VCardWriter::card(person("Rossi")) + VCardWriter::card(person("Neri")) + noName << 2
            << "2 schede importate, 1 saltata" << 48;
        QTest::newRow("all cards taken") << VCardWriter::card(person("Rossi")) + VCardWriter::card(person("Neri")) << 2
                                         << "2 schede importate, 0 saltate" << 64;
        QTest::newRow("not a vCard file")
            << QByteArray("Lista della spesa\n") << 0 << "Il file scelto non contiene schede vCard !" << 16;
    }

    void imports()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, stored);
        QFETCH(QString, text);
        QFETCH(int, style);
        // The answer is queued before the trigger because the import asks the fake dialog for a
        // file while the action runs. Action 0 is the import command.
        Fixture f;
        QSignalSpy imported(&f.menu, &VCardMenu::cardsImported);
        const QString cwd = QDir::currentPath();
        f.platform.dialogs.fileAnswers.append({false, file("in.vcf", content)});
        f.menu.menu()->actions().at(0)->trigger();

        QCOMPARE(f.platform.dialogs.fileRequests.size(), 1);
        const OpenFileRequest& asked = f.platform.dialogs.fileRequests[0];
        QCOMPARE(asked.title, QString("Importa schede da vCard"));
        QVERIFY(asked.filter.startsWith("vCard (*.vcf)|*.vcf"));
        // The dialog is asked to keep the current directory, and the working directory is compared
        // afterwards to check that choosing a file left it unchanged.
        QVERIFY(asked.keepCurrentDirectory);
        QCOMPARE(QDir::currentPath(), cwd);
        QCOMPARE(f.archive.cards.size(), stored);
        // cardsImported is emitted once when at least one card was stored, and not at all
        // otherwise.
        QCOMPARE(imported.size(), stored > 0 ? 1 : 0);
        QCOMPARE(f.platform.dialogs.boxes.size(), 1);
        QCOMPARE(f.platform.dialogs.boxes[0].text, text);
        QCOMPARE(f.platform.dialogs.boxes[0].style, style);
        QCOMPARE(f.platform.dialogs.boxes[0].title, QString("Pravento 1.0"));
    }

    void importFailureTellsTheArchiveIsUnchanged()
    {
        Fixture f;
        // failAddAt makes the in-memory archive fail while the file's cards are being added. The
        // import must leave no card stored, show one message saying the archive is unchanged, and
        // beep once.
        f.archive.failAddAt = 2;
        f.platform.dialogs.fileAnswers.append(
            {false, file("tre.vcf", VCardWriter::card(person("A")) + VCardWriter::card(person("B")))});
        f.menu.importCards();
        QVERIFY(f.archive.cards.isEmpty());
        QCOMPARE(f.platform.dialogs.boxes.size(), 1);
        QCOMPARE(f.platform.dialogs.boxes[0].text,
                 QString("Importazione non riuscita: l'archivio è rimasto com'era !"));
        QCOMPARE(f.platform.beeper.count, 1);
    }

    void exports()
    {
        Fixture f;
        f.archive.cards = {person("Rossi"), person("Neri")};
        const QString path = m_dir.filePath("uscita.vcf");
        f.platform.dialogs.saveAnswers.append({false, path});
        // Action 1 is export. The written file must equal each card as VCardWriter writes it, in
        // archive order. The save filter must match exactly, while the open filter only has to
        // start with it.
        f.menu.menu()->actions().at(1)->trigger();
        QCOMPARE(f.platform.dialogs.saveRequests.size(), 1);
        QCOMPARE(f.platform.dialogs.saveRequests[0].title, QString("Esporta tutte le schede in vCard"));
        QCOMPARE(f.platform.dialogs.saveRequests[0].filter, QString("vCard (*.vcf)|*.vcf"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(out.readAll(), VCardWriter::card(person("Rossi")) + VCardWriter::card(person("Neri")));
        QCOMPARE(f.platform.dialogs.boxes.size(), 1);
        QCOMPARE(f.platform.dialogs.boxes[0].text, QString("2 schede esportate"));
        QCOMPARE(f.platform.dialogs.boxes[0].style, MsgStyle::Information); // nothing went wrong
    }

    void exportRefusals()
    {
        Fixture f;
        // Nothing to export: no dialog.
        f.menu.exportCards();
        // With an empty archive, export stops before asking for a file. boxes.value(i) gives an
        // empty box when fewer messages were recorded, so a missing message fails the comparison
        // instead of reading past the end.
        QVERIFY(f.platform.dialogs.saveRequests.isEmpty());
        QCOMPARE(f.platform.dialogs.boxes.value(0).text, QString("Nessuna scheda da esportare !"));

        // Never over the archive itself.
        f.archive.cards = {person("Rossi")};
        f.archive.file = file("Pravdb1.mdb", "archivio");
        // The chosen file is the archive's own file. Export must refuse it, and the archive's
        // bytes must stay as they were.
        f.platform.dialogs.saveAnswers.append({false, f.archive.file});
        f.menu.exportCards();
        QCOMPARE(f.platform.dialogs.boxes.value(1).text, QString("Scegliere un file diverso dall'archivio !"));
        QFile archive(f.archive.file);
        QVERIFY(archive.open(QIODevice::ReadOnly));
        QCOMPARE(archive.readAll(), QByteArray("archivio"));

        // A folder that does not exist, and a FIFO: the reason is told.
        const QString missing = m_dir.filePath("manca/uscita.vcf");
        // A path inside a folder that does not exist is refused, and the message names the missing
        // folder as the reason.
        f.platform.dialogs.saveAnswers.append({false, missing});
        f.menu.exportCards();
        QCOMPARE(f.platform.dialogs.boxes.value(2).text,
                 QString("Impossibile creare il file \"%1\": la cartella non esiste.").arg(missing));
        QCOMPARE(f.platform.dialogs.boxes.value(2).style, 16);
        const QString fifo = m_dir.filePath("tubo.vcf");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
        f.platform.dialogs.saveAnswers.append({false, fifo});
        f.menu.exportCards();
        QCOMPARE(f.platform.dialogs.boxes.value(3).text,
                 QString("Impossibile scrivere il file \"%1\": è una pipe con nome (FIFO). Si può scrivere solo in un "
                         "file ordinario.")
                     .arg(fifo));
        QCOMPARE(f.platform.dialogs.boxes.value(3).style, 16);
        // The FIFO still exists and is still not a regular file, so export neither replaced it
        // with a file nor wrote into it.
        QVERIFY(QFileInfo(fifo).isFile() == false && QFileInfo(fifo).exists());
        QFile::remove(fifo);
    }

    void importRefusesWhatIsNotAFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        // A FIFO, a device and a folder all get the same reason. A path with nothing at it gets
        // its own.
        QTest::newRow("FIFO without a writer") << "fifo"
                                               << "non è un file ordinario";
        QTest::newRow("endless device") << "device"
                                        << "non è un file ordinario";
        QTest::newRow("folder") << "folder"
                                << "non è un file ordinario";
        QTest::newRow("missing") << "missing"
                                 << "il file non esiste";
    }
    // The name chosen is opened without waiting: a FIFO no one writes to does not hold the
    // program, a device that never ends is not read; each is refused with its reason.
    void importRefusesWhatIsNotAFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath("schede.vcf");
        const QByteArray p = QFile::encodeName(path);
        // Only one kind of object is made for each row. For "missing" nothing is made, so the path
        // does not exist. The device row is skipped when the process may not create a character
        // node.
        if (kind == "fifo")
            QCOMPARE(::mkfifo(p.constData(), 0644), 0);
        else if (kind == "device" && ::mknod(p.constData(), S_IFCHR | 0444, makedev(1, 5)) != 0)
            QSKIP("only root may make a device node (like the zero device) in the test's folder");
        else if (kind == "folder")
            QVERIFY(QDir().mkdir(path));
        Fixture f;
        f.platform.dialogs.fileAnswers.append({false, path});
        // importCards is called directly, and the dialog's queued answer gives it the path.
        f.menu.importCards();
        QVERIFY(f.archive.cards.isEmpty());
        QCOMPARE(f.platform.dialogs.boxes.size(), 1);
        QCOMPARE(f.platform.dialogs.boxes[0].text,
                 QString("Impossibile leggere il file \"%1\": %2.").arg(path, reason));
        // A refusal has the same style as the other error messages.
        QCOMPARE(f.platform.dialogs.boxes[0].style, 16);
    }

    // A name that is not valid text (the byte FF) is used exactly as the dialog gives it,
    // to import from and to export to.
    void namesThatAreNotText()
    {
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path());
        // Both names are raw bytes containing the byte FF, built on the encoded folder path.
        const QByteArray in = folder + "/schede\xff.vcf";
        const QByteArray out = folder + "/uscita\xff.vcf";
        const QByteArray cards = VCardWriter::card(person("Rossi")) + VCardWriter::card(person("Neri"));
        {
            QFile file;
            // The input is created with open() on the raw bytes and then handed to QFile, so the
            // name on disk is exactly these bytes. O_EXCL fails if the name already exists.
            // AutoCloseHandle closes the descriptor when file leaves the block, before the import
            // reads it.
            const int fd = ::open(in.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            QVERIFY(fd >= 0);
            QVERIFY(file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
            QCOMPARE(file.write(cards), cards.size());
        }
        Fixture f;
        // The answer carries the decoded text and, beside it, the exact bytes. The import
        // succeeding and the stat on the byte name below show that the bytes, not the text, reach
        // the file system.
        f.platform.dialogs.fileAnswers.append({false, QFile::decodeName(in), in});
        f.menu.importCards();
        QCOMPARE(f.platform.dialogs.boxes.value(0).text, QString("2 schede importate, 0 saltate"));
        QCOMPARE(f.archive.cards.size(), 2);

        f.platform.dialogs.saveAnswers.append({false, QFile::decodeName(out), out});
        f.menu.exportCards();
        QCOMPARE(f.platform.dialogs.boxes.value(1).text, QString("2 schede esportate"));
        struct stat st;
        // Calling stat on the raw byte name proves the export went to exactly that name, and its
        // size equals the two cards written by VCardWriter.
        QCOMPARE(::stat(out.constData(), &st), 0);
        QCOMPARE(qint64(st.st_size), qint64(cards.size()));
        ::unlink(in.constData());
        ::unlink(out.constData());
    }
};

// QTEST_MAIN creates a QApplication, which the widgets and popups in these tests need.
QTEST_MAIN(TestVCardMenu)
#include "tst_vcardmenu.moc"
