#include "EncodedForm.h"
#include "TestFiles.h"
#include "cipher/EncodedFile.h"
#include "cipher/TextCipher.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

// Failures in the middle of a command, in a child process: the user's file is always
// either all the old content or all the new, never anything in between.
class TestCipherFaults : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    static QString child() { return QCoreApplication::applicationDirPath() + "/cipher_child"; }

    // Text-like content: letters, digits, punctuation and line ends.
    static QByteArray textLike(qsizetype size)
    {
        QByteArray bytes = randomBytes(size, 17);
        static const QByteArray pool("abcdefghijklmnopqrstuvwxyz ABCDEFGHIJ 0123456789 .,;:!?\xe8\r\n");
        for (char& b : bytes)
            b = pool[static_cast<unsigned char>(b) % pool.size()];
        return bytes;
    }

    QStringList filesIn(const QString& folder) const { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

private slots:
    void diskFull_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("encode") << "encode";
        QTest::newRow("decode") << "decode";
    }
    // The disk fills up while the new content is written: a message naming the file
    // and the reason, the file as it was, no temporary file left.
    void diskFull()
    {
        QFETCH(QString, mode);
        const QString folder = m_dir.filePath("full-" + mode);
        QVERIFY(QDir().mkpath(folder));
        const QString p = folder + "/grande.txt";
        const QByteArray plain = textLike(3 * EncodedFile::BlockSize);
        const QByteArray content = mode == "encode" ? plain : encodedForm(plain, "segreto");
        QVERIFY(writeFile(p, content));

        QProcess run;
        run.start(child(), {mode, p, "segreto", QString::number(EncodedFile::BlockSize)});
        QVERIFY(run.waitForFinished(60000));
        QCOMPARE(run.exitCode(), 1);
        const QString message = QString::fromUtf8(run.readAllStandardOutput());
        QVERIFY2(message.contains(p) && message.contains("superata la dimensione massima") &&
                     message.contains("non è stato modificato"),
                 qPrintable(message));
        QCOMPARE(readFile(p), content);
        QCOMPARE(filesIn(folder), QStringList{"grande.txt"});
    }

    // The program killed at random moments while it encodes and decodes a large file.
    void killedAtRandomMoments()
    {
        const QString folder = m_dir.filePath("kill");
        QVERIFY(QDir().mkpath(folder));
        const QString p = folder + "/archivio.txt";
        const QByteArray plain = textLike(24 * EncodedFile::BlockSize);
        const QByteArray encoded = encodedForm(plain, "segreto");
        QVERIFY(writeFile(p, plain));

        // One whole run tells how long a command takes here.
        QElapsedTimer clock;
        clock.start();
        QProcess whole;
        whole.start(child(), {"encode", p, "segreto"});
        QVERIFY(whole.waitForFinished(120000));
        QCOMPARE(whole.exitCode(), 0);
        const int duration = int(clock.elapsed());
        QCOMPARE(readFile(p), encoded);

        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("kill moments from seed %u, a command taking %d ms", seed, duration);
        QRandomGenerator random(seed);
        int completed = 0, interrupted = 0;
        for (int round = 0; round < 12; ++round) {
            const QByteArray before = readFile(p);
            const bool decoding = before == encoded;
            QProcess run;
            run.start(child(), {decoding ? "decode" : "encode", p, "segreto"});
            QVERIFY(run.waitForStarted());
            QThread::msleep(random.bounded(duration + duration / 4 + 1));
            run.kill();
            QVERIFY(run.waitForFinished(60000));

            const QByteArray after = readFile(p);
            QVERIFY2(after == plain || after == encoded,
                     qPrintable(QString("round %1: %2 bytes, neither the old nor the new content")
                                    .arg(round)
                                    .arg(after.size())));
            (after == before ? interrupted : completed)++;
            // A killed run leaves its unfinished temporary file; the user's file is intact.
            for (const QString& name : filesIn(folder))
                if (name != "archivio.txt")
                    QFile::remove(folder + "/" + name);
        }
        qInfo("%d runs killed before the replacement, %d after it", interrupted, completed);
    }
};

QTEST_GUILESS_MAIN(TestCipherFaults)
#include "tst_cipherfaults.moc"
