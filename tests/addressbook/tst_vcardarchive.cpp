#include "ArchiveFiles.h"
#include "TestFiles.h"

#include "addressbook/ArchiveForSync.h"
#include "addressbook/ArchiveSchema.h"
#include "addressbook/DatabaseCardArchive.h"
#include "addressbook/VCardTransfer.h"
#include "platform/DbEngine.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace VCardTransfer;

namespace {

QList<AddressCard> cardsOf(CardArchive& archive)
{
    QList<AddressCard> out;
    archive.forEachCard([&](const AddressCard& c) {
        out.append(c);
        return true;
    });
    return out;
}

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
        DatabaseCardArchive source([&] { return from.get(); });
        DatabaseCardArchive target([&] { return to.get(); });
        QCOMPARE(source.fieldSizes(), CardField::defaultSizes);

        const QList<AddressCard> cards = {
            card({"D'Alò", "Niccolò", "Caffè \"Il Più\"; Bar, & C.", "Via Po 1\\2", "10123", "Città di Castello",
                  "Italia", "011/1234-5", "011/54321", "nicco@example.it",
                  "Disse: \"È tardi\"; poi, andò\nriga due\n\\n non è un a capo"}),
            card({"Rossi", "Mario"}),
            card({"", "", "Acme S.p.A.", "", "", "", "", "", "", "", QString(3000, QChar(0x00E8))}),
        };
        // Cards entered as the boxes store them.
        std::unique_ptr<Recordset> rs = from->OpenRecordset(ArchiveSchema::Table);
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
        QCOMPARE(read.skipped + read.shortened, 0);
        QCOMPARE(cardsOf(target), cards);

        // And what was stored is in the file for the next run.
        to->Close();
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
        for (int i = 0; i < 1000; ++i)
            vcf += QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Cognome%1;Nome\r\nEND:VCARD\r\n").arg(i);
        const QString path = m_dir.filePath("mille.vcf");
        QVERIFY(writeFile(path, vcf.toUtf8()));

        RefusingArchive archive([&] { return db.get(); });
        archive.refuseAt = 500;
        const ImportResult r = importFile(path, archive);
        QCOMPARE(r.outcome, ImportResult::ArchiveError);
        QCOMPARE(r.imported, 0);
        QCOMPARE(archive.cardCount(), 1);
        // The archive's own recordset sees it as it was, and takes new cards as before.
        rs->Requery();
        QCOMPARE(rs->RecordCount(), 1);
        QCOMPARE(rs->value(0).toString(), QString("Esistente"));

        archive.refuseAt = 0;
        archive.added = 0;
        QCOMPARE(importFile(path, archive).imported, 1000);
        QCOMPARE(archive.cardCount(), 1001);
    }

    // The sync replaces and deletes a card found by its fields: the first equal one only, an
    // empty field matching a box left empty.
    void replaceAndRemoveByFields()
    {
        std::unique_ptr<Database> db = ArchiveFiles::openNew(m_dir.filePath("sync.mdb"));
        QVERIFY(db);
        DatabaseCardArchive archive([&] { return db.get(); });
        const AddressCard rossi = card({"Rossi", "Anna"}), bianchi = card({"Bianchi", "", "Acme"});
        QVERIFY(archive.beginChanges());
        for (const AddressCard& c : {rossi, bianchi, rossi})
            QVERIFY(archive.addCard(c));
        QVERIFY(archive.commitChanges());
        const AddressCard moved = card({"Rossi", "Anna", "", "Via Po 1"});
        QVERIFY(archive.replaceCard(rossi, moved));
        QCOMPARE(cardsOf(archive), (QList<AddressCard>{moved, bianchi, rossi}));
        QVERIFY(archive.removeCard(bianchi));
        QVERIFY(!archive.removeCard(bianchi));
        QVERIFY(!archive.replaceCard(card({"Nessuno"}), moved));
        QCOMPARE(cardsOf(archive), (QList<AddressCard>{moved, rossi}));

        // As the sync writes: a batch of changes stored all or none, a change outside one at once.
        ArchiveForSync forSync(archive);
        const AddressCard verdi = card({"Verdi"}), renamed = card({"Rossini", "Anna"});
        for (bool keep : {false, true}) {
            QVERIFY(forSync.begin());
            QVERIFY(!forSync.begin());
            QVERIFY(forSync.add(verdi));
            QVERIFY(forSync.replace(rossi, renamed));
            QVERIFY(forSync.remove(moved));
            QCOMPARE(cardsOf(archive), (QList<AddressCard>{renamed, verdi}));
            if (keep) {
                QVERIFY(forSync.commit());
            } else {
                forSync.rollback();
                QCOMPARE(cardsOf(archive), (QList<AddressCard>{moved, rossi}));
            }
        }
        QVERIFY(!forSync.commit());
        QVERIFY(forSync.add(bianchi));
        db->Close();
        db = DBEngine::OpenDatabase(m_dir.filePath("sync.mdb"), true, false);
        QVERIFY(db);
        QCOMPARE(cardsOf(archive), (QList<AddressCard>{renamed, verdi, bianchi}));
    }

    void notLoaded()
    {
        Database* none = nullptr;
        DatabaseCardArchive archive([&] { return none; });
        QVERIFY(!archive.isLoaded());
        QVERIFY(!archive.beginChanges());
        QCOMPARE(importFile(QFINDTESTDATA("tst_vcardarchive.cpp"), archive).outcome, ImportResult::NotVCard);
    }
};

QTEST_GUILESS_MAIN(TestVCardArchive)
#include "tst_vcardarchive.moc"
