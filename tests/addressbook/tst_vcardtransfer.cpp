#include "MemoryArchive.h"
#include "addressbook/VCardTransfer.h"
#include "addressbook/VCardWriter.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace VCardTransfer;

namespace {

AddressCard person(int i)
{
    AddressCard c;
    c[CardField::Cognome] = QStringLiteral("Cognome%1").arg(i);
    c[CardField::Nome] = QStringLiteral("Nomè");
    c[CardField::Commenti] = QStringLiteral("nota; %1,\nseconda riga").arg(i);
    return c;
}

QByteArray vcf(int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += VCardWriter::card(person(i));
    return out;
}

ImportResult importBytes(const QByteArray& bytes, CardArchive& archive, const Progress& progress = {})
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return importCards(buffer, bytes.size(), archive, progress);
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

} // namespace

class TestVCardTransfer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void importsInOneTransaction()
    {
        MemoryArchive archive;
        archive.cards.append(person(-1));
        const QByteArray noName = "BEGIN:VCARD\r\nVERSION:3.0\r\nTEL:1\r\nEND:VCARD\r\n";
        const QByteArray tooLong = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + QByteArray(40, 'x') + "\r\nEND:VCARD\r\n";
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

        const ExportResult r = exportCards(archive, path);
        QCOMPARE(r.outcome, ExportResult::Done);
        QCOMPARE(r.written, 600);
        QCOMPARE(contents(path), vcf(600));

        QCOMPARE(exportCards(archive, m_dir.filePath("manca/rubrica.vcf")).outcome, ExportResult::WriteError);
    }

    void roundTripThroughAFile()
    {
        MemoryArchive from;
        for (int i = 0; i < 50; ++i)
            from.cards.append(person(i));
        AddressCard full;
        const QStringList values{"D'Alò", "Zoë", "\"Caffè\"; Bar, & C.", "Via Po 1\\2", "10123", "Torino", "Italia",
                                 "011/1234-5", "011/54321", "zoe@example.it", "riga 1\nriga 2; con, segni\\ e \"virgolette\""};
        for (int f = 0; f < CardField::Count; ++f)
            full[f] = values[f];
        from.cards.append(full);
        const QString path = m_dir.filePath("giro.vcf");
        QCOMPARE(exportCards(from, path).outcome, ExportResult::Done);

        MemoryArchive to;
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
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
        QTest::addColumn<QString>("text");
        QTest::newRow("plural") << 12 << 2 << 0 << "12 schede importate, 2 saltate";
        QTest::newRow("none") << 0 << 0 << 0 << "0 schede importate, 0 saltate";
        QTest::newRow("singular") << 1 << 1 << 1 << "1 scheda importata (1 accorciata), 1 saltata";
        QTest::newRow("shortened") << 30 << 0 << 4 << "30 schede importate (4 accorciate), 0 saltate";
    }

    void summary()
    {
        QFETCH(int, imported);
        QFETCH(int, skipped);
        QFETCH(int, shortened);
        QFETCH(QString, text);
        ImportResult r;
        r.imported = imported;
        r.skipped = skipped;
        r.shortened = shortened;
        QCOMPARE(importSummary(r), text);
    }
};

QTEST_GUILESS_MAIN(TestVCardTransfer)
#include "tst_vcardtransfer.moc"
