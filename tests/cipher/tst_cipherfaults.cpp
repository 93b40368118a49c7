#include "EncodedForm.h"
#include "SmallDisk.h"
#include "TestFiles.h"
#include "TestSeed.h"
#include "cipher/EncodedFile.h"
#include "cipher/TextCipher.h"
#include "platform/SafeRewrite.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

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

    // A small tmpfs that can really be filled; empty when this machine lets no test mount one.
    QString m_mount;
    QString m_mountRefusal;
    SmallDisk m_disk;

    void unmount()
    {
        m_disk.unmount();
        m_mount.clear();
    }

    // Leftovers of a killed run dealt with as the program offers on the next choice:
    // a complete copy is restored, anything else removed. Returns how many there were.
    static int tidyAfterKill(const QByteArray& path, int& restored)
    {
        const QList<SafeRewrite::Leftover> leftovers = SafeRewrite::findLeftovers(path);
        for (const SafeRewrite::Leftover& leftover : leftovers) {
            const SafeRewrite::Result r = leftover.kind == SafeRewrite::Leftover::CompleteCopy
                                              ? SafeRewrite::restore(path, leftover)
                                              : SafeRewrite::remove(leftover);
            if (!r.ok)
                qWarning("%s", qPrintable(r.message));
            restored += leftover.kind == SafeRewrite::Leftover::CompleteCopy;
        }
        return int(leftovers.size());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_dir.filePath("stato")));
        const QString mount = m_dir.filePath("piccolo");
        QVERIFY(QDir().mkpath(mount));
        if (m_disk.mount(mount, "8m"))
            m_mount = mount;
        else
            m_mountRefusal = QStringLiteral("this machine lets the test mount no small tmpfs to fill (%1), so no "
                                            "disk can be filled for real")
                                 .arg(m_disk.refusal());
    }
    void cleanupTestCase() { unmount(); }
    void cleanup()
    {
        if (!m_mount.isEmpty())
            for (const QString& name : QDir(m_mount).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                QDir(m_mount + "/" + name).removeRecursively();
    }

    void diskFull_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("linked");   // a second name: written in place
        QTest::addColumn<bool>("copyFits"); // room left for exactly the copy of the old content
        QTest::addColumn<QString>("stage");
        QTest::newRow("encode, replaced") << "encode" << false << false << "Impossibile scrivere il file";
        QTest::newRow("decode, replaced") << "decode" << false << false << "Impossibile scrivere il file";
        QTest::newRow("encode in place, no room for the copy")
            << "encode" << true << false << "Impossibile creare la copia di sicurezza";
        QTest::newRow("encode in place, no room for 18 more bytes")
            << "encode" << true << true << "Impossibile scrivere il file";
    }
    // The disk fills up during the command: a message naming the file and the reason,
    // the file as it was, nothing of ours left.
    void diskFull()
    {
        if (m_mount.isEmpty())
            QSKIP(qPrintable(m_mountRefusal));
        QFETCH(QString, mode);
        QFETCH(bool, linked);
        QFETCH(bool, copyFits);
        QFETCH(QString, stage);
        const QString folder = m_mount + "/" + QString::number(QTest::currentDataTag()[0] == 'd') + (linked ? "l" : "")
                               + (copyFits ? "c" : "");
        QVERIFY(QDir().mkpath(folder));
        const QString p = folder + "/grande.txt";
        const qsizetype size = copyFits ? 3 * EncodedFile::BlockSize : 5 * EncodedFile::BlockSize;
        const QByteArray plain = textLike(mode == "encode" ? size : size - EncodedFile::HeaderSize);
        const QByteArray content = mode == "encode" ? plain : encodedForm(plain, "segreto");
        QVERIFY(writeFile(p, content));
        QStringList expected{"grande.txt"};
        if (linked) {
            QCOMPARE(::link(QFile::encodeName(p).constData(), QFile::encodeName(folder + "/collegato.txt").constData()),
                     0);
            expected << "collegato.txt";
        }
        if (copyFits) {
            // Fill the disk to the last page, then free exactly the copy's room: the old
            // content, and a page for the header in front of it.
            const QString filler = folder + "/riempitivo";
            QFile fill(filler);
            QVERIFY(fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            for (qsizetype chunk : {qsizetype(1) << 20, qsizetype(4096)}) {
                const QByteArray block(chunk, 'x');
                while (fill.write(block) == chunk) {
                }
            }
            const qint64 filled = fill.size();
            fill.close();
            QCOMPARE(::truncate(QFile::encodeName(filler).constData(), filled - size - 4096), 0);
            expected << "riempitivo";
        }

        const QByteArray path = QFile::encodeName(p);
        const EncodedFile::Outcome o = mode == "encode" ? EncodedFile::Codifica(path, "segreto")
                                                        : EncodedFile::Decodifica(path, "segreto");
        QVERIFY(!o.ok);
        QVERIFY2(o.message.startsWith(stage) && o.message.contains(p) && o.message.contains("spazio esaurito")
                     && o.message.contains("non è stato modificato"),
                 qPrintable(o.message));
        QCOMPARE(readFile(p), content);
        expected.sort();
        QCOMPARE(filesIn(folder), expected);
        QCOMPARE(filesIn(m_dir.filePath("stato/pravento")), QStringList{});
    }

    // A run killed while it rewrites a file leaves a copy named after the file's inode
    // number. Once the file is deleted, a new file may get that number: the copy is then
    // another file's. It is never put back over the new file, never keeps the commands
    // from it, and is neither replaced nor removed by them.
    void leftoverOfADeletedFile()
    {
        const QString folder = m_dir.filePath("riuso");
        QVERIFY(QDir().mkpath(folder));
        const auto inode = [](const QString& name) {
            struct stat st = {};
            ::stat(QFile::encodeName(name).constData(), &st);
            return quint64(st.st_ino);
        };
        const QString letter = folder + "/lettera.txt";
        const QByteArray old = textLike(256 * 1024);
        QVERIFY(writeFile(letter, old));
        QProcess run;
        run.start(child(), {"killed-in-place", letter, QString(4096, 'Z')});
        QVERIFY(run.waitForFinished(60000));
        QCOMPARE(run.exitStatus(), QProcess::CrashExit);
        QCOMPARE(readFile(letter).left(2048), QByteArray(2048, 'Z'));
        const QList<SafeRewrite::Leftover> own = SafeRewrite::findLeftovers(QFile::encodeName(letter));
        QCOMPARE(own.size(), 1);
        QCOMPARE(own[0].kind, SafeRewrite::Leftover::CompleteCopy);
        QByteArray copy = own[0].path;
        const QByteArray copyBytes = readFile(QFile::decodeName(copy));
        QVERIFY(copyBytes.endsWith(old));

        // The letter is deleted, and new files are made until one gets its inode number.
        const quint64 number = inode(letter);
        QVERIFY(QFile::remove(letter));
        QString reused;
        int made = 0;
        while (reused.isEmpty() && made < 2000) {
            const QString name = folder + QStringLiteral("/nuova-%1.txt").arg(++made);
            QVERIFY(writeFile(name, "lettera nuova numero " + QByteArray::number(made)));
            if (inode(name) == number)
                reused = name;
        }
        if (reused.isEmpty()) {
            // A file system that does not give numbers again: the copy takes the name the
            // newest file would give it.
            reused = folder + QStringLiteral("/nuova-%1.txt").arg(made);
            const QByteArray renamed = QFile::encodeName(folder) + "/.pravento-" + QByteArray::number(inode(reused), 16)
                                       + ".copia";
            QCOMPARE(::rename(copy.constData(), renamed.constData()), 0);
            copy = renamed;
            qInfo("no inode number given again in %d new files: the copy named after the newest one's", made);
        } else {
            qInfo("the inode number came back with the %d. new file", made);
        }
        const QByteArray path = QFile::encodeName(reused);
        const QByteArray letterNow = readFile(reused);

        const QList<SafeRewrite::Leftover> found = SafeRewrite::findLeftovers(path);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].kind, SafeRewrite::Leftover::ForeignCopy);
        QCOMPARE(found[0].path, copy);
        const SafeRewrite::Result refused = SafeRewrite::restore(path, found[0]);
        QVERIFY(!refused.ok);
        QCOMPARE(readFile(reused), letterNow);

        // Encoded by replacing it, decoded in place (a second name): both work, and the
        // copy of the deleted letter stays as it was.
        EncodedFile::Outcome o = EncodedFile::Codifica(path, "segreto");
        QVERIFY2(o.ok, qPrintable(o.message));
        QCOMPARE(readFile(reused), encodedForm(letterNow, "segreto"));
        QCOMPARE(::link(path.constData(), QFile::encodeName(folder + "/secondo-nome.txt").constData()), 0);
        o = EncodedFile::Decodifica(path, "segreto");
        QVERIFY2(o.ok, qPrintable(o.message));
        QCOMPARE(readFile(reused), letterNow);
        QCOMPARE(readFile(QFile::decodeName(copy)), copyBytes);
    }

    void killedAtRandomMoments_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::newRow("replaced") << false;
        QTest::newRow("in place") << true;
    }
    // The program killed at random moments while it encodes and decodes a large file:
    // afterwards the file is the old content or the new, or the restore offered on the
    // next choice gives one of them back. Enough kills must land in the middle of the
    // writing for this to prove anything.
    void killedAtRandomMoments()
    {
        QFETCH(bool, linked);
        const QString folder = m_dir.filePath(linked ? "kill-linked" : "kill");
        QVERIFY(QDir().mkpath(folder));
        const QString p = folder + "/archivio.txt";
        const QByteArray path = QFile::encodeName(p);
        const QByteArray plain = textLike(24 * EncodedFile::BlockSize);
        const QByteArray encoded = encodedForm(plain, "segreto");
        QVERIFY(writeFile(p, plain));
        QStringList names{"archivio.txt"};
        if (linked) {
            QCOMPARE(::link(path.constData(), QFile::encodeName(folder + "/altro-nome.txt").constData()), 0);
            names.prepend("altro-nome.txt");
        }

        // One whole run tells how long a command takes here.
        QElapsedTimer clock;
        clock.start();
        QProcess whole;
        whole.start(child(), {"encode", p, "segreto"});
        QVERIFY(whole.waitForFinished(120000));
        QCOMPARE(whole.exitCode(), 0);
        const int duration = int(clock.elapsed());
        QCOMPARE(readFile(p), encoded);

        // The seed replays the same kill moments, as fractions of a command's duration here.
        qInfo("kill moments for a command taking %d ms", duration);
        QRandomGenerator random(testSeed());
        constexpr int WantedMidWrite = 5;
        int rounds = 0, midWrite = 0, restored = 0, completed = 0;
        // Most kills of the in-place way land while the copy is made: go on until one has
        // landed while the file itself was written.
        while ((midWrite < WantedMidWrite || rounds < 12 || (linked && restored == 0)) && rounds < 80) {
            ++rounds;
            const QByteArray before = readFile(p);
            const bool decoding = before == encoded;
            QProcess run;
            run.start(child(), {decoding ? "decode" : "encode", p, "segreto"});
            QVERIFY(run.waitForStarted());
            QThread::msleep(random.bounded(duration + duration / 4 + 1));
            run.kill();
            QVERIFY(run.waitForFinished(60000));

            // A kill during the writing leaves a file of ours beside the user's.
            if (tidyAfterKill(path, restored) > 0)
                ++midWrite;
            const QByteArray after = readFile(p);
            QVERIFY2(
                after == plain || after == encoded,
                qPrintable(
                    QString("round %1: %2 bytes, neither the old nor the new content").arg(rounds).arg(after.size())));
            completed += after != before;
            QCOMPARE(filesIn(folder), names);
        }
        qInfo("%d rounds: %d killed in the middle of the writing (%d restored from the copy), %d after the end", rounds,
              midWrite, restored, completed);
        QVERIFY2(midWrite >= WantedMidWrite, "too few kills landed in the middle of the writing");
        if (linked)
            QVERIFY2(restored > 0, "no kill landed while the file itself was being rewritten");
    }
};

QTEST_GUILESS_MAIN(TestCipherFaults)
#include "tst_cipherfaults.moc"
