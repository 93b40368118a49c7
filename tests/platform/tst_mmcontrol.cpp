/*
 * Tests MMControl, a multimedia command device, against FakeMedia, an engine double that records
 * each call with its command, path and wait flag, and lets a test end a sound play or a video
 * player's run when it chooses. Each test gives a FakeMedia to an MMControl, drives it through
 * send() with a file name and a sequence of command words, then checks the calls the fake recorded
 * and the outcome carried by the done signal. The wave tone is written once, in initTestCase, into
 * a temporary folder that every test shares. Several tests use QTRY_COMPARE or processEvents
 * because done is delivered through the event loop rather than from inside the command.
 */
#include "FakeMedia.h"
#include "SoundCheck.h"

#include "platform/MMControl.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The multimedia device's own rules, played through the engine doubles: what it opens, how
// Wait and Notify end a play, what Close does.
class TestMMControl : public QObject
{
    Q_OBJECT

private:
    // Every file the tests make lives under this folder, which lasts for the whole run;
    // initTestCase checks that it is valid before anything is written.
    QTemporaryDir m_dir;
    QString m_wave;

    QString path(const QString& name) const { return m_dir.filePath(name); }
    // The name is set before any command because commands such as Open act on the name already
    // set; the commands then run in the order given, one setCommand each.
    static void send(MMControl& mci, const QString& fileName, const QStringList& commands)
    {
        mci.setFileName(fileName);
        for (const QString& c : commands)
            mci.setCommand(c);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_wave = path("tone.wav");
        // QtTest runs initTestCase before any data function, so the wave that
        // opensOnlyWhatItCanPlay_data reads back is already on disk.
        QVERIFY(SoundCheck::writeToneWav(m_wave, 100));
    }

    void opensOnlyWhatItCanPlay_data()
    {
        QFile f(m_wave);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray wave = f.readAll();
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("deviceType");
        QTest::addColumn<QString>("opened"); // the engine's call, or empty for none
        QTest::newRow("wave file") << "a.wav" << wave << ""
                                   << "open";
        QTest::newRow("wave file, suffix in capitals") << "b.WAV" << wave << ""
                                                       << "open";
        QTest::newRow("wave device named, any suffix") << "c.xyz" << wave << "WaveAudio"
                                                       << "open";
        QTest::newRow("no device for the suffix") << "d.xyz" << wave << ""
                                                  << "";
        QTest::newRow("unknown device type") << "e.wav" << wave << "CDAudio"
                                             << "";
        // The missing, empty and folder rows differ only in the content handed to
        // SoundCheck::makeFile, and each expects no open call at all.
        QTest::newRow("missing") << "f.wav" << QByteArray() << ""
                                 << "";
        QTest::newRow("empty") << "g.wav" << QByteArray("") << ""
                               << "";
        QTest::newRow("a folder") << "h.wav" << QByteArray("<dir>") << ""
                                  << "";
        QTest::newRow("not a wave file") << "i.wav" << SoundCheck::noise(2000, 7) << ""
                                         << "";
        // The expected call is "video open" rather than "open", so the .avi suffix alone sends the
        // file down the video path.
        QTest::newRow("video by suffix") << "j.avi" << QByteArray("RIFF....AVI ") << ""
                                         << "video open";
        // A named video device type wins over the .wav suffix, even though the content is a real
        // wave.
        QTest::newRow("video device named") << "k.wav" << wave << "avivideo"
                                            << "video open";
    }
    void opensOnlyWhatItCanPlay()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, deviceType);
        QFETCH(QString, opened);
        const QString file = path(name);
        QVERIFY(SoundCheck::makeFile(file, content));
        FakeMedia media;
        MMControl mci(&media);
        mci.setDeviceType(deviceType);
        send(mci, file, {"Open"});
        // Expects one open when a call is named and none when it is empty; the last recorded call
        // must then carry that command and the full file path.
        QCOMPARE(media.opened().size(), opened.isEmpty() ? 0 : 1);
        if (!opened.isEmpty()) {
            QCOMPARE(media.calls.last().command, opened);
            QCOMPARE(media.calls.last().path, file);
        }
    }

    void waitingPlayReturnsTheEnginesEnd_data()
    {
        QTest::addColumn<bool>("notify");
        QTest::addColumn<int>("outcome");
        QTest::newRow("silent") << false << int(MMControl::Successful);
        QTest::newRow("notified after the play") << true << int(MMControl::Successful);
        QTest::newRow("failure notified") << true << int(MMControl::Failure);
    }
    // With wait set, both Open and Play reach the engine with their wait flag on, and the
    // duringPlay hook runs before setCommand returns. done is only queued, so it appears after
    // processEvents, and only when notify is set, carrying the engine's outcome.
    void waitingPlayReturnsTheEnginesEnd()
    {
        QFETCH(bool, notify);
        QFETCH(int, outcome);
        FakeMedia media;
        media.playOutcome = outcome;
        MMControl mci(&media);
        mci.setWait(true);
        mci.setNotify(notify);
        QSignalSpy done(&mci, &MMControl::done);
        bool playedToTheEnd = false;
        media.duringPlay = [&] { playedToTheEnd = true; };
        send(mci, m_wave, {"Open", "Play"});
        QVERIFY(playedToTheEnd);
        QVERIFY(media.calls.at(0).wait && media.calls.at(1).wait);
        QCOMPARE(done.count(), 0); // never during the command itself
        QCoreApplication::processEvents();
        QCOMPARE(done.count(), notify ? 1 : 0);
        if (notify)
            QCOMPARE(done.at(0).at(0).toInt(), outcome);
    }

    // Command words are matched in any case and "rewind" has no effect, while Command() gives back
    // the last word exactly as it was set. With no wait, Play returns while the engine is still
    // playing, and done follows endPlay.
    void playWithoutWaitNotifiesItsEnd()
    {
        FakeMedia media;
        MMControl mci(&media);
        QSignalSpy done(&mci, &MMControl::done);
        // Command words in any case; an unknown word does nothing.
        send(mci, m_wave, {"open", "rewind", "PLAY"});
        QCOMPARE(mci.Command(), QString("PLAY"));
        QVERIFY(media.playing());
        QVERIFY(!media.calls.last().wait);
        media.endPlay(MMControl::Successful);
        // QTRY_COMPARE keeps processing events until the count reaches 1 or its timeout runs out.
        QTRY_COMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toInt(), int(MMControl::Successful));
        mci.setCommand("close"); // closing after the end raises nothing
        QCoreApplication::processEvents();
        QCOMPARE(done.count(), 1);

        // The first play raised done without setNotify ever being called, so notify starts on.
        // Once it is turned off, the second play's end leaves the count at 1.
        mci.setNotify(false);
        send(mci, m_wave, {"Open", "Play"});
        media.endPlay(MMControl::Successful);
        QCoreApplication::processEvents();
        QCOMPARE(done.count(), 1);
    }

    // A Close on a device that was never opened sends nothing to the engine. A Close during a play
    // stops it, and done reports Aborted.
    void closeAbortsAPlayUnderWay()
    {
        FakeMedia media;
        MMControl mci(&media);
        QSignalSpy done(&mci, &MMControl::done);
        mci.setCommand("Close"); // never opened: nothing happens
        QCOMPARE(media.count("close"), 0);
        send(mci, m_wave, {"Open", "Play", "Close"});
        QVERIFY(!media.playing());
        QTRY_COMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toInt(), int(MMControl::Aborted));
    }

    // Opening a missing file leaves nothing open, so Play never reaches the engine and done
    // reports Failure.
    void playWithNothingOpenFails()
    {
        FakeMedia media;
        MMControl mci(&media);
        QSignalSpy done(&mci, &MMControl::done);
        send(mci, path("missing.wav"), {"Open", "Play"});
        QTRY_COMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toInt(), int(MMControl::Failure));
        QCOMPARE(media.count("play"), 0);
    }

    // The video title is the file name without its folder, and the player's report both stops it
    // and sets the outcome that done carries.
    void videoEndsWithItsPlayer()
    {
        const QString avi = path("clip.avi");
        QVERIFY(SoundCheck::makeFile(avi, "RIFF....AVI "));
        FakeMedia media;
        MMControl mci(&media);
        QSignalSpy done(&mci, &MMControl::done);
        send(mci, avi, {"Open", "Play"});
        QCOMPARE(media.videoTitle, QString("clip.avi"));
        QVERIFY(media.video->isPlaying());
        media.video->report(MMControl::Successful);
        QVERIFY(!media.video->isPlaying());
        QTRY_COMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toInt(), int(MMControl::Successful));

        // Played again and closed while playing.
        mci.setCommand("Play");
        mci.setCommand("Close");
        QCOMPARE(media.calls.last().command, QString("video close"));
        QTRY_COMPARE(done.count(), 2);
        QCOMPARE(done.at(1).at(0).toInt(), int(MMControl::Aborted));

        // Waiting: the play returns when the player reports the end.
        mci.setWait(true);
        // The earlier Close shut the device, so it is opened again before the waiting play.
        mci.setCommand("Open");
        // The timer is queued before Play, and nothing else processes events here. The report can
        // therefore only come from the event loop that Play runs while it waits.
        QTimer::singleShot(0, &mci, [&] { media.video->report(MMControl::Successful); });
        mci.setCommand("Play");
        QVERIFY(!media.video->isPlaying());
    }

    // The sound engine (and with it the media framework) is made when a sound is first
    // wanted, not with the device; prepare() makes it ahead of the first play.
    void soundEngineIsMadeOnFirstUse()
    {
        FakeMedia media;
        MMControl idle(&media);
        idle.setCommand("Close");
        // Closing a device that was never opened makes no engine.
        QCOMPARE(media.soundEngines, 0);

        MMControl prepared(&media);
        prepared.prepare();
        // A second prepare reuses the engine the first one made.
        prepared.prepare();
        QCOMPARE(media.soundEngines, 1);
        send(prepared, m_wave, {"Open", "Play"});
        QCOMPARE(media.soundEngines, 1);

        MMControl opened(&media);
        send(opened, m_wave, {"Open"});
        // Open alone makes an engine for this device, so the total across devices reaches 2.
        QCOMPARE(media.soundEngines, 2);
        QCOMPARE(media.opened(), (QStringList{m_wave, m_wave}));

        MMControl none(nullptr); // no engines: nothing to play with, and no failure
        // All three commands run with no engine and must return without failing.
        send(none, m_wave, {"Open", "Play", "Close"});
    }
};

QTEST_GUILESS_MAIN(TestMMControl)
#include "tst_mmcontrol.moc"
