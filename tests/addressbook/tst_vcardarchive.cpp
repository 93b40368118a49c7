/*
 * Tests vCard import and export and the sync layer against real archive files in a temporary
 * directory. Archives are built from a lambda that returns the current Database pointer, so when a
 * test reopens a file by reassigning its unique_ptr, the archive follows it. Small helpers collect
 * an archive's cards, build cards from values given by position, and import a file from a path. A
 * subclass refuses one chosen card to simulate a write failure partway through an import. The
 * tests cover a round trip with reopen, all-or-none imports, sync transactions with paged reads,
 * and an archive that has no database.
 */
#include "ArchiveFiles.h"
#include "TestFiles.h"

#include "addressbook/ArchiveForSync.h"
#include "addressbook/ArchiveSchema.h"
#include "addressbook/DatabaseCardArchive.h"
#include "addressbook/VCardTransfer.h"
#include "platform/DbEngine.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace VCardTransfer;

namespace {

// Collects every card in visiting order, returning true from each callback so the visit runs to
// the end.
QList<AddressCard> cardsOf(CardArchive& archive)
{
    QList<AddressCard> out;
    archive.forEachCard([&](const AddressCard& c) {
        out.append(c);
        return true;
    });
    return out;
}

// Fills fields by position up to the shorter of CardField::Count and the list; card({"Rossi",
// "Mario"}) sets fields 0 and 1 and leaves the rest default, and extra values are dropped.
AddressCard card(const QStringList& values)
{
    AddressCard c;
    for (int i = 0; i < CardField::Count && i < values.size(); ++i)
        c[i] = values[i];
    return c;
}

ImportResult importFile(const QString& path, CardArchive& archive)
{
    QFile file(path);
    // An unopenable path yields ReadError with zero counts and never touches the archive.
    if (!file.open(QIODevice::ReadOnly))
        return {ImportResult::ReadError, 0, 0, 0};
    return importCards(file, file.size(), archive);
}

// The archive with its n-th added card refused, as a full disk would refuse it.
class RefusingArchive : public DatabaseCardArchive
{
public:
    using DatabaseCardArchive::DatabaseCardArchive;
    int refuseAt = 0;
    int added = 0;
    // The counter starts at 0 and is incremented before the compare, so refuseAt 0 never matches
    // and every card is accepted; with 500, the 500th call returns false and short-circuits before
    // the base addCard.
    bool addCard(const AddressCard& c) override { return ++added != refuseAt && DatabaseCardArchive::addCard(c); }
};

} // namespace

class TestVCardArchive : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void roundTripBetweenArchives()
    {
        std::unique_ptr<Database> from = ArchiveFiles::openNew(m_dir.filePath("da.mdb"));
        std::unique_ptr<Database> to = ArchiveFiles::openNew(m_dir.filePath("a.mdb"));
        QVERIFY(from && to);
        // The lambda captures the unique_ptr by reference, so reassigning to at the reopen below
        // is seen by target.
        DatabaseCardArchive source([&] { return from.get(); });
        DatabaseCardArchive target([&] { return to.get(); });
        QCOMPARE(source.fieldSizes(), CardField::defaultSizes);

        // The cards exercise quotes, semicolons, commas, backslashes, a real newline beside a
        // literal backslash-n, empty leading fields and a 3000-character value.
        const QList<AddressCard> cards = {
            card({"D'Alò", "Niccolò", "Caffè \"Il Più\"; Bar, & C.", "Via Po 1\\2", "10123", "Città di Castello",
                  "Italia", "011/1234-5", "011/54321", "nicco@example.it",
                  "Disse: \"È tardi\"; poi, andò\nriga due\n\\n non è un a capo"}),
            card({"Rossi", "Mario"}),
            card({"", "", "Acme S.p.A.", "", "", "", "", "", "", "", QString(3000, QChar(0x00E8))}),
        };
        // Cards entered as the boxes store them.
        std::unique_ptr<Recordset> rs = from->OpenRecordset(ArchiveSchema::Table);
        // Rows go in through the recordset directly, not through addCard.
        for (const AddressCard& c : cards) {
            rs->AddNew();
            for (int i = 0; i < CardField::Count; ++i)
                rs->setValue(i, c[i]);
            rs->Update();
        }

        const QString path = m_dir.filePath("rubrica.vcf");
        const ExportResult written = exportCards(source, path);
        QCOMPARE(written.outcome, ExportResult::Done);
        QCOMPARE(written.written, 3);
        const ImportResult read = importFile(path, target);
        QCOMPARE(read.outcome, ImportResult::Done);
        QCOMPARE(read.imported, 3);
        // Zero shortened shows even the 3000-character field came back whole.
        QCOMPARE(read.skipped + read.shortened, 0);
        QCOMPARE(cardsOf(target), cards);

        // And what was stored is in the file for the next run.
        to->Close();
        // Reopening the file shows the imported cards were stored, not only held in memory.
        to = DBEngine::OpenDatabase(m_dir.filePath("a.mdb"), true, false);
        QCOMPARE(cardsOf(target), cards);
    }

    void failureHalfWayLeavesArchiveAsItWas()
    {
        std::unique_ptr<Database> db = ArchiveFiles::openNew(m_dir.filePath("mezzo.mdb"));
        QVERIFY(db);
        std::unique_ptr<Recordset> rs = db->OpenRecordset(ArchiveSchema::Table);
        rs->AddNew();
        rs->setValue(0, QStringLiteral("Esistente"));
        rs->Update();

        QString vcf;
        // Each of the 1000 minimal cards has its own surname, Cognome0 to Cognome999.
        for (int i = 0; i < 1000; ++i)
            vcf += QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Cognome%1;Nome\r\nEND:VCARD\r\n").arg(i);
        const QString path = m_dir.filePath("mille.vcf");
        QVERIFY(writeFile(path, vcf.toUtf8()));

        RefusingArchive archive([&] { return db.get(); });
        archive.refuseAt = 500;
        const ImportResult r = importFile(path, archive);
        QCOMPARE(r.outcome, ImportResult::ArchiveError);
        // 499 cards were accepted before the refusal, yet none are counted or kept: the import is
        // all or none, and only the earlier row remains.
        QCOMPARE(r.imported, 0);
        QCOMPARE(archive.cardCount(), 1);
        // The archive's own recordset sees it as it was, and takes new cards as before.
        rs->Requery();
        QCOMPARE(rs->RecordCount(), 1);
        QCOMPARE(rs->value(0).toString(), QString("Esistente"));

        // Both counters are reset; refuseAt 0 never matches the incremented count.
        archive.refuseAt = 0;
        archive.added = 0;
        QCOMPARE(importFile(path, archive).imported, 1000);
        QCOMPARE(archive.cardCount(), 1001);
    }

    // As the sync writes: cards by row and the records beside them, stored together all or none
    // in the archive's own file, where any SQLite tool reads them.
    void syncWritesCardsAndRecordsTogether()
    {
        const QString path = m_dir.filePath("sync.mdb");
        std::unique_ptr<Database> db = ArchiveFiles::openNew(path);
        QVERIFY(db);
        DatabaseCardArchive archive([&] { return db.get(); });
        ArchiveForSync forSync(archive);
        const AddressCard rossi = card({"Rossi", "Anna"}), bianchi = card({"Bianchi", "", "Acme"});
        SyncRecords records;
        QVERIFY(forSync.allRecords(records)); // never synced: no records, and no damage
        QVERIFY(records.book.isEmpty() && records.list.isEmpty());

        QVERIFY(forSync.begin());
        // A second begin while a change is open fails, so changes do not nest.
        QVERIFY(!forSync.begin());
        // Rows come back increasing, and adding the same card twice gives two distinct rows.
        const qint64 a = forSync.add(rossi), b = forSync.add(bianchi), c = forSync.add(rossi);
        QVERIFY(a > 0 && b > a && c > b);
        QVERIFY(forSync.resetRecords("https://dav/rubrica/"));
        // Each record holds an href, a quoted tag string, the card's row, and its hash and fields;
        // kept has row 0 and no hash, a record with no card.
        const SyncRecord ra{"/r/a%23.vcf", "\"1\"", a, cardHash(rossi), cardFields(rossi)};
        const SyncRecord rb{"/r/b.vcf", "\"2\"", b, cardHash(bianchi), cardFields(bianchi)};
        const SyncRecord kept{"/r/nota.vcf", "\"3\"", 0, {}, {}};
        for (const SyncRecord& r : {ra, rb, kept})
            QVERIFY(forSync.keepRecord(r));
        QVERIFY(forSync.setToken("token-1"));
        QVERIFY(forSync.commit());

        // A change and its record, taken back together.
        const AddressCard moved = card({"Rossi", "Anna", "", "Via Po 1"});
        QVERIFY(forSync.begin());
        QVERIFY(forSync.replace(a, moved));
        QVERIFY(forSync.remove(b));
        // Removing a row that is already gone in this change fails.
        QVERIFY(!forSync.remove(b));
        QVERIFY(forSync.dropRecord(rb.href));
        QVERIFY(forSync.keepRecord({"/r/altra.vcf", "\"4\"", a, cardHash(moved), {}})); // takes a's place
        // Rollback undoes card changes and record changes alike, as the checks below show.
        forSync.rollback();
        QCOMPARE(cardsOf(archive), (QList<AddressCard>{rossi, bianchi, rossi}));
        QVERIFY(forSync.allRecords(records));
        QCOMPARE(records.book, QStringLiteral("https://dav/rubrica/"));
        QCOMPARE(records.token, QByteArray("token-1"));
        QCOMPARE(records.list, (QList<SyncRecord>{ra, rb, kept}));

        QVERIFY(forSync.begin());
        // The third row takes the moved card, while the new record below names row a.
        QVERIFY(forSync.replace(c, moved));
        QVERIFY(forSync.keepRecord({"/r/altra.vcf", "\"4\"", a, cardHash(moved), {}}));
        QVERIFY(forSync.commit());
        db->Close();
        db = DBEngine::OpenDatabase(path, true, false);
        QVERIFY(db);
        QCOMPARE(cardsOf(archive), (QList<AddressCard>{rossi, bianchi, moved}));
        QVERIFY(forSync.allRecords(records));
        QCOMPARE(records.list.size(), 3);
        // The record for row a now comes last and ra is gone, as the sqlite3 output confirms.
        QCOMPARE(records.list[2].href, QStringLiteral("/r/altra.vcf"));
        QCOMPARE(records.list[2].row, a);
        QVERIFY(recordsDamage(records.list).isEmpty());
        QList<StoredCard> stored;
        QVERIFY(forSync.allCards(stored));
        QCOMPARE(stored.size(), 3);
        QCOMPARE(stored[2].row, c);
        QCOMPARE(stored[2].card, moved);
        // Read a part at a time, as a sync reads a long book, the same cards and records come.
        QList<StoredCard> inParts;
        // Each call appends up to the given count of cards whose row is after the one given,
        // starting from 0.
        QVERIFY(forSync.cards(inParts, 0, 2));
        QCOMPARE(inParts.size(), 2);
        QVERIFY(forSync.cards(inParts, inParts.last().row, 2));
        QCOMPARE(inParts.size(), 3);
        QCOMPARE(inParts[2].row, c);
        QCOMPARE(inParts[1].card, stored[1].card);
        SyncRecords recordsInParts;
        // from is advanced by each call; a call past the end still succeeds and adds nothing.
        qint64 from = 0;
        QVERIFY(forSync.readRecords(recordsInParts, from, 2));
        QCOMPARE(recordsInParts.list.size(), 2);
        QVERIFY(forSync.readRecords(recordsInParts, from, 2));
        QVERIFY(forSync.readRecords(recordsInParts, from, 2)); // past the end: nothing more
        QCOMPARE(recordsInParts.book, records.book);
        QCOMPARE(recordsInParts.list.size(), 3);
        QCOMPARE(recordsInParts.list[2].href, records.list[2].href);
        db->Close();

        // Another SQLite tool reads the records as plain tables.
        QProcess sqlite;
        // The sqlite3 command-line tool must be on the path; the rows come out in rowid order,
        // followed by the integrity check's "ok".
        sqlite.start("sqlite3", {path, "SELECT href FROM SchedeSincronizzate ORDER BY rowid; PRAGMA integrity_check;"});
        QVERIFY(sqlite.waitForFinished(30000));
        QCOMPARE(sqlite.readAllStandardOutput(), QByteArray("/r/b.vcf\n/r/nota.vcf\n/r/altra.vcf\nok\n"));
    }

    void notLoaded()
    {
        // The provider returns null, so the archive is not loaded and refuses to begin changes.
        Database* none = nullptr;
        DatabaseCardArchive archive([&] { return none; });
        QVERIFY(!archive.isLoaded());
        QVERIFY(!archive.beginChanges());
        // Reading this source file, which is not vCard, reports NotVCard, not an archive error.
        QCOMPARE(importFile(QFINDTESTDATA("tst_vcardarchive.cpp"), archive).outcome, ImportResult::NotVCard);
    }
};

QTEST_GUILESS_MAIN(TestVCardArchive)
#include "tst_vcardarchive.moc"
