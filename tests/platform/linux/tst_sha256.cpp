// The digest of a file's safety copy: the same bytes as Qt's SHA-256 whichever code computes
// it, however the data is cut into pieces.
#include "platform/linux/Sha256.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QTest>

class TestSha256 : public QObject
{
    Q_OBJECT

private slots:
    // The set-up installs the system's cryptographic library: a missing or misspelt function
    // would silently fall back to the slow code.
    void systemLibraryInUse() { QVERIFY(Sha256::accelerated()); }

    void sameDigest_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("piece");
        QByteArray random(3 * 1024 * 1024 + 17, Qt::Uninitialized);
        QRandomGenerator generator(20261214);
        for (char& c : random)
            c = char(generator.generate());
        QTest::newRow("nothing") << QByteArray() << 1;
        QTest::newRow("abc") << QByteArray("abc") << 3;
        QTest::newRow("one block less a byte") << random.left(63) << 63;
        QTest::newRow("bytes one by one") << random.left(200) << 1;
        QTest::newRow("odd pieces") << random << 65537;
        QTest::newRow("one piece") << random << int(random.size());
    }

    void sameDigest()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, piece);
        Sha256 hash;
        for (qsizetype at = 0; at < data.size(); at += piece)
            hash.addData(QByteArrayView(data).sliced(at, qMin<qsizetype>(piece, data.size() - at)));
        QCOMPARE(hash.result().toHex(), QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
    }
};

QTEST_GUILESS_MAIN(TestSha256)
#include "tst_sha256.moc"
