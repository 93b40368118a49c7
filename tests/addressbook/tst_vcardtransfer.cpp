/*
 * Tests the non-interactive functions that import vCard bytes into a card archive and export an
 * archive to a vCard file. importBytes wraps bytes in a QBuffer and passes an optional progress
 * callback that receives a per-mille value and returns false to cancel. MemoryArchive counts
 * commits and rollbacks, shows whether a change is open, and can be made to fail on a given add or
 * read. The import tests check the imported, skipped, shortened and too-large counts and that
 * every failure rolls back. The export tests check that a file is replaced only by a complete
 * export, that anything but a regular file is refused, and that an existing file keeps its inode,
 * owner, mode and attributes.
 */
#include "MemoryArchive.h"
#include "TestFiles.h"
#include "addressbook/VCardTransfer.h"
#include "addressbook/VCardWriter.h"

#include "addressbook/VCardReader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace VCardTransfer;

namespace {

// Card i has a distinct surname, a given name with an accented letter and a note with a semicolon,
// a comma and a line break. So every card needs escaping and carries non-ASCII text.
AddressCard person(int i)
{
    AddressCard c;
    c[CardField::Cognome] = QStringLiteral("Cognome%1").arg(i);
    c[CardField::Nome] = QStringLiteral("Nomè");
    c[CardField::Commenti] = QStringLiteral("nota; %1,\nseconda riga").arg(i);
    return c;
}

// Concatenates cards 0 to count-1 as VCardWriter writes them. For example, vcf(3) with card 0's
// bytes cut off is cards 1 and 2.
QByteArray vcf(int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += VCardWriter::card(person(i));
    return out;
}

// Wraps the bytes in an open, read-only QBuffer so the import reads them as it would a file. Their
// size goes along as importCards' second argument.
ImportResult importBytes(const QByteArray& bytes, CardArchive& archive, const Progress& progress = {})
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return importCards(buffer, bytes.size(), archive, progress);
}

// Returns "(missing)" when the file cannot be opened, so a comparison fails with a readable value
// instead of matching empty content.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// A card with `notes` NOTE lines, each just short of the longest line the reader keeps.
QByteArray cardWithNotes(const QByteArray& surname, int notes)
{
    QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + surname + ";;;;\r\n";
    // Every note line has MaxLine - 64 'n' characters after "NOTE:", which keeps it below the
    // longest line the reader accepts. The test rows call three such notes within a card's limit
    // and five of them above it.
    const QByteArray note = "NOTE:" + QByteArray(VCardReader::MaxLine - 64, 'n') + "\r\n";
    for (int i = 0; i < notes; ++i)
        card += note;
    return card + "END:VCARD\r\n";
}

struct stat lstatOf(const QString& path)
{
    // The struct is zeroed and lstat's result is ignored, so for a missing path every field reads
    // as zero, st_mode included. Because lstat is used, a symbolic link is described itself, not
    // what it names.
    struct stat st = {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

} // namespace

// The temporary folder is shared by the tests that need no private one.
class TestVCardTransfer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void importsInOneTransaction()
    {
        // The archive already holds one card, so imported cards follow it from index 1 onward.
        MemoryArchive archive;
        archive.cards.append(person(-1));
        const QByteArray noName = "BEGIN:VCARD\r\nVERSION:3.0\r\nTEL:1\r\nEND:VCARD\r\n";
        const QByteArray tooLong = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + QByteArray(40, 'x') + "\r\nEND:VCARD\r\n";
        // Three cards plus the 40-character surname make 4 imported, and the card with no name is
        // skipped. The long surname is cut to 28 characters and counted as shortened. All 4 go in
        // with one commit, giving 5 cards in total.
        const ImportResult r = importBytes(vcf(3) + noName + tooLong, archive);
        QCOMPARE(r.outcome, ImportResult::Done);
        QCOMPARE(r.imported, 4);
        QCOMPARE(r.skipped, 1);
        QCOMPARE(r.shortened, 1);
        QCOMPARE(archive.commits, 1);
        QCOMPARE(archive.cards.size(), 5);
        QCOMPARE(archive.cards[1], person(0));
        QCOMPARE(archive.cards[4][CardField::Cognome], QString(28, 'x'));
    }

    void failureLeavesArchiveAsItWas_data()
    {
        QTest::addColumn<int>("failAddAt");
        QTest::addColumn<bool>("cancelHalfWay");
        QTest::addColumn<int>("outcome");
        // The import is stopped in two ways: the archive fails while adding the card numbered 500,
        // or the callback returns false once progress reaches 500 per mille.
        QTest::newRow("archive fails at card 500 of 1000") << 500 << false << int(ImportResult::ArchiveError);
        QTest::newRow("user cancels half-way") << -1 << true << int(ImportResult::Cancelled);
    }

    void failureLeavesArchiveAsItWas()
    {
        QFETCH(int, failAddAt);
        QFETCH(bool, cancelHalfWay);
        QFETCH(int, outcome);
        MemoryArchive archive;
        archive.cards.append(person(-1));
        archive.failAddAt = failAddAt;
        QList<int> told;
        // Either way, nothing counts as imported, there is one rollback and no commit, and the
        // archive holds only the card it had before. The progress values seen must never decrease.
        const ImportResult r = importBytes(vcf(1000), archive, [&](int permille) {
            told.append(permille);
            return !(cancelHalfWay && permille >= 500);
        });
        QCOMPARE(int(r.outcome), outcome);
        QCOMPARE(r.imported, 0);
        QCOMPARE(archive.commits, 0);
        QCOMPARE(archive.rollbacks, 1);
        QCOMPARE(archive.cards.size(), 1);
        QVERIFY(!told.isEmpty());
        QVERIFY(std::is_sorted(told.begin(), told.end()));
    }

    void refusedFilesTouchNothing()
    {
        MemoryArchive archive;
        // Plain text and binary bytes are both refused before any change is opened, so the counts
        // stay zero and inChanges stays false.
        QCOMPARE(importBytes("Non sono una rubrica\n", archive).outcome, ImportResult::NotVCard);
        QCOMPARE(importBytes(QByteArray("\0\1\2\3", 4), archive).outcome, ImportResult::NotVCard);
        QCOMPARE(archive.commits + archive.rollbacks, 0);
        QVERIFY(!archive.inChanges);
    }

    void exportsThroughATemporaryFile()
    {
        MemoryArchive archive;
        for (int i = 0; i < 600; ++i)
            archive.cards.append(person(i));
        const QString path = m_dir.filePath("rubrica.vcf");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("vecchio contenuto");
        old.close();

        // Reading the archive fails half-way, then the user cancels: the old file stays.
        archive.failReadAt = 300;
        QCOMPARE(exportCards(archive, path).outcome, ExportResult::ArchiveError);
        QCOMPARE(contents(path), QByteArray("vecchio contenuto"));
        archive.failReadAt = -1;
        QCOMPARE(exportCards(archive, path, [](int p) { return p < 200; }).outcome, ExportResult::Cancelled);
        QCOMPARE(contents(path), QByteArray("vecchio contenuto"));
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"rubrica.vcf"});

        // A complete export replaces the old bytes with exactly the 600 cards, and a path in a
        // missing folder gives WriteError.
        const ExportResult r = exportCards(archive, path);
        QCOMPARE(r.outcome, ExportResult::Done);
        QCOMPARE(r.written, 600);
        QCOMPARE(contents(path), vcf(600));

        QCOMPARE(exportCards(archive, m_dir.filePath("manca/rubrica.vcf")).outcome, ExportResult::WriteError);
    }

    void cardAboveTheLimitSkipped_data()
    {
        QTest::addColumn<int>("notes");
        QTest::addColumn<bool>("kept");
        // A row of -1 means no 1 MiB notes, but one note line longer than MaxLine.
        QTest::newRow("three notes of 1 MiB: kept") << 3 << true;
        QTest::newRow("five notes of 1 MiB: above the limit") << 5 << false;
        QTest::newRow("one note above the longest line") << -1 << false;
    }
    // What one card may hold is bounded: a card above it is skipped and counted, the cards
    // after it are read, and the notes of a card within it are all kept.
    void cardAboveTheLimitSkipped()
    {
        QFETCH(int, notes);
        QFETCH(bool, kept);
        QByteArray big = cardWithNotes("Grande", std::max(notes, 0));
        // The over-long note is inserted just before END:VCARD, so the rest of the card is well
        // formed.
        if (notes < 0)
            big.replace("END:VCARD", "NOTE:" + QByteArray(VCardReader::MaxLine + 10, 'x') + "\r\nEND:VCARD");
        MemoryArchive archive;
        // The big card sits between card 0 and cards 0 and 1. When it is kept 4 cards are
        // imported, otherwise 3. A last surname of Cognome1 shows that reading went on after the
        // big card.
        const ImportResult r = importBytes(vcf(1) + big + vcf(2), archive);
        QCOMPARE(r.outcome, ImportResult::Done);
        QCOMPARE(r.imported, kept ? 4 : 3);
        QCOMPARE(r.skipped, kept ? 0 : 1);
        QCOMPARE(r.tooLarge, kept ? 0 : 1);
        QCOMPARE(archive.cards.last()[CardField::Cognome], QString("Cognome1")); // the cards after it are read
        if (kept) {
            const QString note = archive.cards[1][CardField::Commenti];
            // The kept notes are joined with line breaks. For example, three notes give 3 ×
            // (MaxLine - 64) + 2 characters, 2 of them line breaks.
            QCOMPARE(note.size(), notes * (VCardReader::MaxLine - 64) + notes - 1);
            QCOMPARE(note.count(QLatin1Char('\n')), notes - 1);
        } else {
            QVERIFY2(importSummary(r).endsWith("1 saltata (1 troppo grande: oltre 4 MB di testo)"),
                     qPrintable(importSummary(r)));
        }
    }

    void exportWritesOnlyRegularFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("FIFO") << "fifo"
                              << "è una pipe con nome (FIFO)";
        QTest::newRow("device node") << "device"
                                     << "è un dispositivo a caratteri";
        QTest::newRow("folder") << "folder"
                                << "è una cartella";
        // For a link to a FIFO the reason is the FIFO's, so a link is judged by what it names. A
        // dangling link gets its own reason.
        QTest::newRow("link to a FIFO") << "link to fifo"
                                        << "è una pipe con nome (FIFO)";
        QTest::newRow("link to nothing") << "dangling link"
                                         << "è un collegamento simbolico a un file che non esiste";
    }
    // Export over anything but a regular file is refused with its reason, and the thing
    // stays what it was: a FIFO is not replaced by a file, nor a device written to.
    void exportWritesOnlyRegularFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString target = dir.filePath("oggetto");
        const QByteArray t = QFile::encodeName(target);
        // Both FIFO rows create the FIFO at target. "dangling link" contains "link" but not
        // "fifo", so nothing is made at target for it.
        if (kind.contains("fifo"))
            QCOMPARE(::mkfifo(t.constData(), 0644), 0);
        else if (kind == "device" && ::mknod(t.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("only root may make a device node (like the null device) in the test's folder");
        else if (kind == "folder")
            QVERIFY(QDir().mkdir(target));
        QString chosen = target;
        if (kind.contains("link")) {
            chosen = dir.filePath("collegamento.vcf");
            // The link's relative target is resolved in the link's own folder, so "oggetto" names
            // target there.
            QCOMPARE(::symlink(kind == "dangling link" ? "non-esiste.vcf" : "oggetto",
                               QFile::encodeName(chosen).constData()),
                     0);
        }
        // For the dangling link, target does not exist and its mode is 0. It must still be 0
        // afterwards, so export created nothing there.
        const mode_t before = lstatOf(target).st_mode;

        MemoryArchive archive;
        archive.cards = {person(1), person(2)};
        const ExportResult r = exportCards(archive, chosen);
        QCOMPARE(r.outcome, ExportResult::WriteError);
        QCOMPARE(r.written, 0);
        // The message must give the reason and also say that only a regular file can be written.
        QVERIFY2(r.message.contains(reason) && r.message.contains("solo in un file ordinario"), qPrintable(r.message));
        QCOMPARE(lstatOf(target).st_mode, before);
        if (kind.contains("link"))
            QVERIFY(S_ISLNK(lstatOf(chosen).st_mode));
        if (kind == "dangling link")
            QVERIFY(!QFile::exists(dir.filePath("non-esiste.vcf")));
    }

    // An existing file is rewritten as itself: its other name sees the cards, and its
    // owner, group, mode and attributes stay.
    void exportKeepsTheFileItself()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("rubrica.vcf");
        const QByteArray p = QFile::encodeName(path);
        QVERIFY(writeFile(path, "vecchio"));
        // A hard link gives the same inode a second name, which must show the new cards after
        // export.
        QCOMPARE(::link(p.constData(), QFile::encodeName(dir.filePath("altro-nome.vcf")).constData()), 0);
        QCOMPARE(::chmod(p.constData(), 0640), 0);
        const bool root = ::geteuid() == 0;
        // Ownership is changed only when running as root, since only root may give a file to other
        // ids.
        if (root)
            QCOMPARE(::chown(p.constData(), 4321, 4322), 0);
        // Extended attributes may be unsupported by the file system, so the attribute is checked
        // only if setting it succeeded.
        const bool attribute = ::setxattr(p.constData(), "user.pravento", "etichetta", 9, 0) == 0;
        const struct stat before = lstatOf(path);

        MemoryArchive archive;
        archive.cards = {person(1), person(2)};
        const ExportResult r = exportCards(archive, path);
        QVERIFY2(r.outcome == ExportResult::Done, qPrintable(r.message));
        QCOMPARE(r.written, 2);
        // The second name must hold cards 1 and 2, which is vcf(3) without card 0.
        QCOMPARE(contents(dir.filePath("altro-nome.vcf")), vcf(3).mid(VCardWriter::card(person(0)).size()));
        const struct stat after = lstatOf(path);
        // The same inode means the file was rewritten in place, not replaced by a new file under
        // the same name.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
        if (attribute) {
            char value[32] = {};
            QCOMPARE(::getxattr(p.constData(), "user.pravento", value, sizeof value), ssize_t(9));
            QCOMPARE(QByteArray(value), QByteArray("etichetta"));
        }
        // Hidden entries are listed too, so a leftover hidden temporary file would fail this
        // check.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"altro-nome.vcf", "rubrica.vcf"}));
    }

    // A symbolic link is followed as editors do: the file it names gets the cards and the
    // link stays a link; the result says which file was written.
    void exportFollowsASymbolicLink()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkdir(dir.filePath("vero")));
        const QString real = dir.filePath("vero/rubrica.vcf");
        QVERIFY(writeFile(real, "vecchio"));
        const QString link = dir.filePath("collegamento.vcf");
        QCOMPARE(::symlink("vero/rubrica.vcf", QFile::encodeName(link).constData()), 0);
        MemoryArchive archive;
        archive.cards = {person(1)};
        const ExportResult r = exportCards(archive, link);
        QVERIFY2(r.outcome == ExportResult::Done, qPrintable(r.message));
        // r.file is the canonical path of the real file, as encoded bytes.
        QCOMPARE(r.file, QFile::encodeName(QFileInfo(real).canonicalFilePath()));
        QVERIFY(S_ISLNK(lstatOf(link).st_mode));
        QCOMPARE(contents(real), VCardWriter::card(person(1)));
    }

    void roundTripThroughAFile()
    {
        MemoryArchive from;
        for (int i = 0; i < 50; ++i)
            from.cards.append(person(i));
        AddressCard full;
        // One value is given for each field in field order. The values hold quotes, semicolons,
        // commas, backslashes, an accented letter and a line break.
        const QStringList values{"D'Alò",
                                 "Zoë",
                                 "\"Caffè\"; Bar, & C.",
                                 "Via Po 1\\2",
                                 "10123",
                                 "Torino",
                                 "Italia",
                                 "011/1234-5",
                                 "011/54321",
                                 "zoe@example.it",
                                 "riga 1\nriga 2; con, segni\\ e \"virgolette\""};
        for (int f = 0; f < CardField::Count; ++f)
            full[f] = values[f];
        from.cards.append(full);
        const QString path = m_dir.filePath("giro.vcf");
        QCOMPARE(exportCards(from, path).outcome, ExportResult::Done);

        MemoryArchive to;
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The exported file is read back through a QFile with its own size. Equal card lists mean
        // no field was altered on the way out or back.
        const ImportResult r = importCards(file, file.size(), to);
        QCOMPARE(r.outcome, ImportResult::Done);
        QCOMPARE(r.imported, 51);
        QCOMPARE(r.skipped + r.shortened, 0);
        QCOMPARE(to.cards, from.cards);
    }

    void summary_data()
    {
        QTest::addColumn<int>("imported");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<int>("shortened");
        QTest::addColumn<int>("tooLarge");
        QTest::addColumn<QString>("text");
        // The singular is used when a count is 1, and zero takes the plural. Shortened cards are
        // counted in parentheses after the imported count, and too-large cards after the skipped
        // count.
        QTest::newRow("plural") << 12 << 2 << 0 << 0 << "12 schede importate, 2 saltate";
        QTest::newRow("none") << 0 << 0 << 0 << 0 << "0 schede importate, 0 saltate";
        QTest::newRow("singular") << 1 << 1 << 1 << 0 << "1 scheda importata (1 accorciata), 1 saltata";
        QTest::newRow("shortened") << 30 << 0 << 4 << 0 << "30 schede importate (4 accorciate), 0 saltate";
        QTest::newRow("too large") << 5 << 3 << 0 << 2
                                   << "5 schede importate, 3 saltate (2 troppo grandi: oltre 4 MB di testo)";
    }

    void summary()
    {
        QFETCH(int, imported);
        QFETCH(int, skipped);
        QFETCH(int, shortened);
        QFETCH(int, tooLarge);
        QFETCH(QString, text);
        // Only the four counts are set; the rest of the result keeps its defaults.
        ImportResult r;
        r.imported = imported;
        r.skipped = skipped;
        r.shortened = shortened;
        r.tooLarge = tooLarge;
        QCOMPARE(importSummary(r), text);
    }
};

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestVCardTransfer)
#include "tst_vcardtransfer.moc"
