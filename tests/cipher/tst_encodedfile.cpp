/*
 * Calls EncodedFile's functions directly, with no application object. readSelection tells whether
 * a path is a file that may be chosen and returns its first 16 bytes, and isEncoded and
 * passwordMatches judge that header. Codifica and Decodifica rewrite the file in place, and
 * readWhole reads it back. Each case writes its own file in the shared temporary folder and checks
 * bytes, permissions, messages and open descriptors.
 */
#include "EncodedForm.h"
#include "TestFiles.h"
#include "cipher/EncodedFile.h"
#include "cipher/TextCipher.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace EncodedFile;

namespace {

int openDescriptors()
{
    // Counts the entries of /proc/self/fd on Linux. The listing's own descriptor is counted every
    // time, so two counts can still be compared.
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

} // namespace

class TestEncodedFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Every file of these tests lives in the one temporary folder.
    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void reader_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("encoded");
        QTest::newRow("plain text") << "file" << QByteArray("Caro Mario,\r\nci vediamo alle 10.") << true << false;
        QTest::newRow("empty file") << "file" << QByteArray() << true << false;
        QTest::newRow("encoded file") << "file" << encodedForm("testo", "segreto") << true << true;
        // The marker must be "[Secret]" exactly, at offset 0. Other cases and an offset of 1 count
        // as plain.
        QTest::newRow("marker in small letters") << "file" << QByteArray("[secret]0607222E\r\nxyz") << true << false;
        QTest::newRow("marker in capitals") << "file" << QByteArray("[SECRET]0607222E\r\nxyz") << true << false;
        // Any file starting with the marker counts as encoded, however short it is or whatever
        // follows.
        QTest::newRow("short [Secret] file") << "file" << QByteArray("[Secret]AB") << true << true;
        QTest::newRow("plain file beginning with the marker")
            << "file" << QByteArray("[Secret] appunti del lunedì") << true << true;
        QTest::newRow("marker not at the start") << "file" << QByteArray(" [Secret]0607222E") << true << false;
        QTest::newRow("hidden file") << "hidden" << QByteArray("testo") << false << false;
        QTest::newRow("folder") << "folder" << QByteArray() << false << false;
        QTest::newRow("FIFO") << "fifo" << QByteArray() << false << false;
        QTest::newRow("device") << "device" << QByteArray() << false << false;
        QTest::newRow("no such file") << "none" << QByteArray() << false << false;
        QTest::newRow("empty path") << "empty" << QByteArray() << false << false;
    }
    void reader()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, content);
        QFETCH(bool, present);
        QFETCH(bool, encoded);
        // The data tag makes the file name different for each row.
        QString p = path(QStringLiteral("sel-%1.txt").arg(QTest::currentDataTag()));
        if (kind == "file") {
            QVERIFY(writeFile(p, content));
        } else if (kind == "hidden") {
            p = path(".nascosto.txt");
            QVERIFY(writeFile(p, content));
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(p));
        } else if (kind == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); // would block an open for reading
        } else if (kind == "device") {
            // A device is not accepted as a selection.
            p = "/dev/null";
        } else if (kind == "empty") {
            p.clear();
        }
        const Selection s = readSelection(p);
        QCOMPARE(s.present, present);
        if (present) {
            // For a file shorter than 16 bytes, left(16) is the whole content, and that is what
            // the header must hold.
            QCOMPARE(s.header, content.left(16));
            QCOMPARE(isEncoded(s.header), encoded);
        }
    }

    void passwordCheck_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<bool>("matches");
        QTest::newRow("right password") << encodedForm("x", "segreto").left(16) << QByteArray("segreto") << true;
        QTest::newRow("wrong password") << encodedForm("x", "segreto").left(16) << QByteArray("Segreto") << false;
        // The digest must be whole and start at offset 8. A 15-byte header, or one shifted by a
        // space, never matches.
        QTest::newRow("short [Secret] file") << QByteArray("[Secret]0607222") << QByteArray("segreto") << false;
        QTest::newRow("digest one place late") << QByteArray("[Secret] 0607222") << QByteArray("segreto") << false;
    }
    void passwordCheck()
    {
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, password);
        QFETCH(bool, matches);
        QCOMPARE(passwordMatches(header, password), matches);
    }

    void encodeThenDecode_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("CR LF lines") << QByteArray("riga uno\r\nriga due\r\n");
        QTest::newRow("NUL bytes") << QByteArray("a\0b\0\0c", 6);
        QTest::newRow("bytes above 127") << QByteArray("perché più città \xe8\xff\x80");
        // 2 * BlockSize + 12345 bytes span more than two blocks, so block boundaries are crossed.
        QTest::newRow("several blocks") << randomBytes(2 * BlockSize + 12345, 3);
        // Content already starting with the marker is still enciphered whole.
        QTest::newRow("beginning with the marker") << QByteArray("[Secret]0607222E\r\ngià codificato?");
    }
    // Encoding writes the header and the enciphered content in place of the file, with
    // its permissions; decoding with the same password gives the file back byte for byte.
    void encodeThenDecode()
    {
        QFETCH(QByteArray, plain);
        const int descriptors = openDescriptors();
        const QString p = path("roundtrip.txt");
        QVERIFY(writeFile(p, plain));
        QVERIFY(QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));

        Outcome o = Codifica(p, "segreto");
        QVERIFY2(o.ok, qPrintable(o.message));
        QCOMPARE(readFile(p), encodedForm(plain, "segreto"));
        // The User flags appear too because the test runs as the file's owner.
        QCOMPARE(QFile::permissions(p),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadUser | QFile::WriteUser);

        o = Decodifica(p, "segreto");
        QVERIFY2(o.ok, qPrintable(o.message));
        QCOMPARE(readFile(p), plain);
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).filter("roundtrip"),
                 QStringList{"roundtrip.txt"});       // no temporary file left behind
        // QTRY_COMPARE retries for a while, until the descriptor count is back to its starting
        // value.
        QTRY_COMPARE(openDescriptors(), descriptors); // the replaced files are let go
    }

    // Only the digest is checked: a damaged line end or content passes through the cipher.
    void damageDecodedAllTheSame()
    {
        const QString p = path("damaged.txt");
        QByteArray encoded = encodedForm("ciao a tutti", "segreto");
        // Bytes 16 and 17 are the CR LF after the header, and byte 18 is the first enciphered
        // byte.
        encoded[16] = 'X';
        encoded[17] = 'Y';
        encoded[18] = '#'; // was 'c' enciphered; '#' is outside the alphabet and stays
        QVERIFY(writeFile(p, encoded));
        const Outcome o = Decodifica(p, "segreto");
        QVERIFY2(o.ok, qPrintable(o.message));
        QByteArray expected = encoded.mid(18);
        // The expected result comes from running TextCipher::Processo over everything after the 18
        // bytes of header and line end.
        TextCipher().Processo(expected, "segreto");
        QCOMPARE(readFile(p), expected);
        QCOMPARE(expected.left(1), QByteArray("#"));
    }

    void decodeRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        // The header is checked again when the command runs, so a file that was shorter than 18
        // bytes, or that has changed since it was chosen, is refused with its reason.
        QTest::newRow("16 bytes, digest right") << QByteArray("[Secret]0607222E") << "più corto";
        QTest::newRow("17 bytes, digest right") << QByteArray("[Secret]0607222E\r") << "più corto";
        QTest::newRow("changed to plain since the selection") << QByteArray("testo in chiaro, ormai") << "cambiato";
        QTest::newRow("encoded since with another password") << encodedForm("x", "altra") << "cambiato";
    }
    // A file that cannot be decoded is refused with a message naming it, untouched.
    void decodeRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        const QString p = path("refused.txt");
        QVERIFY(writeFile(p, content));
        const Outcome o = Decodifica(p, "segreto");
        QVERIFY(!o.ok);
        QVERIFY2(o.message.contains(p) && o.message.contains(reason), qPrintable(o.message));
        QCOMPARE(readFile(p), content);
    }

    void commandsOnWhatIsNotAFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("removed since the selection") << "none";
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("folder") << "folder";
    }
    void commandsOnWhatIsNotAFile()
    {
        QFETCH(QString, kind);
        const QString p = path(QStringLiteral("odd-%1").arg(QTest::currentDataTag()));
        if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(p).constData(), 0600), 0);
        else if (kind == "folder")
            QVERIFY(QDir().mkpath(p));
        // Both commands give the same message prefix for a path they cannot open.
        for (const Outcome& o : {Codifica(p, "x"), Decodifica(p, "x")}) {
            QVERIFY(!o.ok);
            QVERIFY2(o.message.startsWith("Impossibile aprire il file \"" + p + "\": "), qPrintable(o.message));
        }
        QByteArray content;
        QVERIFY(!readWhole(p, content).ok);
    }

    void readWholeFile()
    {
        const QString p = path("whole.txt");
        // BlockSize + 3 bytes cross one block boundary.
        const QByteArray data = randomBytes(BlockSize + 3, 5);
        QVERIFY(writeFile(p, data));
        QByteArray content;
        QVERIFY(readWhole(p, content).ok);
        QCOMPARE(content, data);
    }
};

// No QApplication is made, which is enough for these file-only tests.
QTEST_APPLESS_MAIN(TestEncodedFile)
#include "tst_encodedfile.moc"
