// A program killed while it saves cards leaves a sound archive with every card whose save
// had returned.
#include "ArchiveFiles.h"
#include "TestSeed.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

class tst_ArchiveCrash : public QObject
{
    Q_OBJECT

private slots:
    void killedWhileSaving()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(ArchiveSchema::FileName);
        // The archive is made once, before the first round; every child writes into this same
        // file, so cards from earlier rounds stay in it and are checked again after each kill.
        QVERIFY(ArchiveFiles::make(file, {}));

        // The kill delays come from a generator seeded by testSeed(), so a run with the same seed
        // waits the same times.
        QRandomGenerator random(testSeed());
        QSet<QString> saved;
        // The number the next child starts from, passed as its second argument.
        long next = 1;
        for (int round = 0; round < 6; ++round) {
            QProcess child;
            child.start(QStringLiteral(ARCHIVE_CHILD), {file, QString::number(next)});
            QVERIFY(child.waitForStarted(60000));
            // Waiting for the first output means the child is already saving when the wait starts;
            // if it never writes, its error output is shown.
            QVERIFY2(child.waitForReadyRead(60000), child.readAllStandardError().constData());
            // A wait of 0 to 249 ms, so the kill falls at a different point of the saving in each
            // round.
            QTest::qWait(int(random.bounded(250)));
            child.kill(); // SIGKILL: no chance to finish anything
            QVERIFY(child.waitForFinished(60000));
            // Each output line that reads as a number is a card whose save had returned; its
            // surname "Scheda n" is what the Cognome column must hold.
            const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
            for (const QByteArray& line : lines) {
                bool ok = false;
                const long n = line.trimmed().toLong(&ok);
                if (ok) {
                    saved.insert(QStringLiteral("Scheda %1").arg(n));
                    // Numbers go on after the highest one seen: if a child printed 1 to 17, the
                    // next round starts at 18, so no surname repeats across rounds.
                    next = qMax(next, n + 1);
                }
            }

            auto db = DBEngine::OpenDatabase(file, true, false);
            QSqlQuery q(db->connection());
            // SQLite's integrity_check gives one row reading "ok" when the file is sound.
            QVERIFY(q.exec("PRAGMA integrity_check"));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), "ok");
            q.finish();
            QSet<QString> present;
            QVERIFY(q.exec("SELECT Cognome FROM Nomi"));
            while (q.next())
                present.insert(q.value(0).toString());
            q.finish();
            // Every surname reported saved, in this round or earlier, must still be present.
            const QSet<QString> lost = saved - present;
            QVERIFY2(lost.isEmpty(), qPrintable(QStringList(lost.values()).join(", ")));
            // At most the card being saved when the program died is there beyond those.
            QVERIFY(present.size() <= saved.size() + 1);
        }
        // Six rounds must report at least six saves in all, so the checks above had cards to
        // check.
        QVERIFY(saved.size() >= 6);
    }
};

QTEST_GUILESS_MAIN(tst_ArchiveCrash)
#include "tst_archivecrash.moc"
