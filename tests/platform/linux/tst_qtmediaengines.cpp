#include "SoundCheck.h"

#include "platform/MMControl.h"
#include "platform/linux/QtMediaEngines.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

#include <memory>

using SoundCheck::Burst;
using SoundCheck::SinkRecorder;

// The device on the real engines plays into the test sound server; each test records the
// sink and looks at the bursts of sound.
class TestQtMediaEngines : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_noServer;
    QtMediaEngines m_engines;

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString tone(int ms)
    {
        const QString file = path(QStringLiteral("tone%1.wav").arg(ms));
        if (!QFile::exists(file))
            SoundCheck::writeToneWav(file, ms);
        return file;
    }
    static void send(MMControl& mci, const QString& fileName, const QStringList& commands)
    {
        mci.setFileName(fileName);
        for (const QString& c : commands)
            mci.setCommand(c);
    }
    // A sound heard for its whole length: not cut short, and not played twice over (a busy
    // machine may stretch it by a gap or two).
    static bool wholeSound(const Burst& b, int expected)
    {
        return b.lengthMs >= expected - 150 && b.lengthMs < 2 * expected;
    }

    // The device as the alarm uses it: each play waits for the sound's end, without notice.
    static void setUpAsTheAlarm(MMControl& mci)
    {
        mci.setNotify(false);
        mci.setWait(true);
        mci.setDeviceType("WaveAudio");
    }

    // The playback streams the test sound server holds.
    static int outputsAtTheServer()
    {
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"),
                    {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
        pactl.waitForFinished(10000);
        return int(pactl.readAllStandardOutput().count('\n'));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_noServer = SinkRecorder::unavailable();
    }

    void init()
    {
        if (!m_noServer.isEmpty())
            QSKIP(qPrintable(m_noServer));
    }

    void waitingPlayHoldsTheThreadUntilTheSoundHasEnded()
    {
        SinkRecorder rec(path("wait.raw"));
        QVERIFY(rec.start());
        MMControl mci(&m_engines);
        mci.setNotify(false);
        mci.setWait(true);
        mci.setShareable(false);
        mci.setDeviceType("WaveAudio");
        QSignalSpy done(&mci, &MMControl::done);
        send(mci, tone(800), {"Open"});

        // Neither a timer nor a posted call may run while the sound plays.
        bool timerRan = false;
        bool postedRan = false;
        QTimer::singleShot(0, this, [&] { timerRan = true; });
        QMetaObject::invokeMethod(
            this, [&] { postedRan = true; }, Qt::QueuedConnection);
        QElapsedTimer playing;
        playing.start();
        mci.setCommand("Play");
        const qint64 playedFor = playing.elapsed();
        QVERIFY2(!timerRan && !postedRan, "an event was handled while the sound played");
        QTRY_VERIFY(timerRan && postedRan);
        QVERIFY2(playedFor >= 800 - 100, qPrintable(QString("play returned after %1 ms").arg(playedFor)));

        const QList<Burst> bursts = rec.stop();
        QVERIFY2(bursts.size() == 1 && wholeSound(bursts[0], 800), qPrintable(SoundCheck::describe(bursts)));
        mci.setCommand("Close");
        QCoreApplication::processEvents();
        QCOMPARE(done.count(), 0); // Notify off
    }

    // The alarm's rings, one after another: each closes the device its last play left open
    // and plays the sound again, whole, once it has ended.
    void ringAfterRingPlaysEachWhole()
    {
        SinkRecorder rec(path("rings.raw"));
        QVERIFY(rec.start());
        MMControl mci(&m_engines);
        setUpAsTheAlarm(mci);
        for (int ring = 0; ring < 3; ++ring) {
            send(mci, tone(400), {"Close", "Open", "Play"});
            QTest::qWait(300); // a pause the recording can tell
        }
        mci.setCommand("Close");
        const QList<Burst> bursts = rec.stop();
        QVERIFY2(bursts.size() == 3 && wholeSound(bursts[0], 400) && wholeSound(bursts[1], 400)
                     && wholeSound(bursts[2], 400),
                 qPrintable(SoundCheck::describe(bursts)));
    }

    void playWithoutWaitReturnsAtOnceAndNotifiesTheEnd()
    {
        SinkRecorder rec(path("nowait.raw"));
        QVERIFY(rec.start());
        MMControl mci(&m_engines);
        QSignalSpy done(&mci, &MMControl::done);
        QElapsedTimer playing;
        qint64 doneAfter = -1;
        connect(&mci, &MMControl::done, this, [&] { doneAfter = playing.elapsed(); });
        playing.start();
        send(mci, tone(800), {"Open", "Play"});
        int doneWhenTimerRan = -1;
        QTimer::singleShot(0, this, [&] { doneWhenTimerRan = int(done.count()); });
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 10000);
        QCOMPARE(doneWhenTimerRan, 0); // events went on during the play
        QCOMPARE(done.at(0).at(0).toInt(), int(MMControl::Successful));

        mci.setCommand("Close");
        const QList<Burst> bursts = rec.stop();
        QVERIFY2(bursts.size() == 1 && wholeSound(bursts[0], 800), qPrintable(SoundCheck::describe(bursts)));
        QVERIFY2(doneAfter >= 800 - 100, qPrintable(QString("done after %1 ms").arg(doneAfter)));
    }

    // Standing by for a near play opens an output at the server that plays nothing; the play
    // takes it and plays the whole sound once. An output given up, or that no play took, goes.
    void standByGetsTheOutputReadyAndLetsItGo()
    {
        SinkRecorder rec(path("standby.raw"));
        QVERIFY(rec.start());
        MMControl mci(&m_engines);
        setUpAsTheAlarm(mci);
        mci.standBy(tone(500));
        QTRY_COMPARE_WITH_TIMEOUT(outputsAtTheServer(), 1, 10000);
        QTest::qWait(300);
        send(mci, tone(500), {"Close", "Open", "Play"});
        QTRY_COMPARE_WITH_TIMEOUT(outputsAtTheServer(), 0, 10000);

        mci.standBy(tone(500));
        QTRY_COMPARE_WITH_TIMEOUT(outputsAtTheServer(), 1, 10000);
        mci.standBy({});
        QTRY_COMPARE_WITH_TIMEOUT(outputsAtTheServer(), 0, 10000);
        mci.standBy(tone(500));
        QTRY_COMPARE_WITH_TIMEOUT(outputsAtTheServer(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(outputsAtTheServer(), 0, 20000); // by itself

        const QList<Burst> bursts = rec.stop();
        QVERIFY2(bursts.size() == 1 && wholeSound(bursts[0], 500), qPrintable(SoundCheck::describe(bursts)));
    }

    void closeStopsAPlayingSound()
    {
        SinkRecorder rec(path("close.raw"));
        QVERIFY(rec.start());
        MMControl mci(&m_engines);
        QSignalSpy done(&mci, &MMControl::done);
        send(mci, tone(6000), {"Open", "Play"});
        QTest::qWait(600);
        mci.setCommand("close");
        QTRY_COMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toInt(), int(MMControl::Aborted));
        QTest::qWait(300);
        const QList<Burst> bursts = rec.stop();
        // Cut well short of its six seconds.
        QVERIFY2(bursts.size() == 1 && bursts[0].lengthMs < 4000, qPrintable(SoundCheck::describe(bursts)));
    }

    // A device ended while its sound plays stops the sound: its engine closes and joins its
    // thread before the device is gone.
    void endingTheDeviceWhilePlayingStopsTheSound()
    {
        SinkRecorder rec(path("end.raw"));
        QVERIFY(rec.start());
        auto mci = std::make_unique<MMControl>(&m_engines);
        send(*mci, tone(6000), {"Open", "Play"});
        QTest::qWait(600);
        mci.reset();
        QTest::qWait(300);
        const QList<Burst> bursts = rec.stop();
        // Cut well short of its six seconds.
        QVERIFY2(bursts.size() == 1 && bursts[0].lengthMs < 4000, qPrintable(SoundCheck::describe(bursts)));
    }

    void videoPlaysInAWindowOfItsOwn()
    {
        const QString avi = path("clip.avi");
        QVERIFY(SoundCheck::writeToneAvi(avi, 1500));
        SinkRecorder rec(path("video.raw"));
        QVERIFY(rec.start());
        MMControl mci(&m_engines);
        QSignalSpy done(&mci, &MMControl::done);
        const auto videoWindow = [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->inherits("QVideoWidget"))
                    return w;
            return static_cast<QWidget*>(nullptr);
        };
        send(mci, avi, {"Open", "Play"});
        QVERIFY(videoWindow() && videoWindow()->isVisible());
        // Pictures reach the window while it plays.
        QTRY_VERIFY(qobject_cast<QVideoWidget*>(videoWindow())->videoSink()->videoFrame().isValid());
        QCOMPARE(qobject_cast<QVideoWidget*>(videoWindow())->videoSink()->videoSize(), QSize(32, 24));
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 10000);
        QCOMPARE(done.at(0).at(0).toInt(), int(MMControl::Successful));
        QVERIFY(!videoWindow()->isVisible());
        mci.setCommand("Close");
        const QList<Burst> bursts = rec.stop();
        QVERIFY2(bursts.size() == 1 && wholeSound(bursts[0], 1500), qPrintable(SoundCheck::describe(bursts)));
    }

    // Wave files laid out in other ways than the tone files: other sample sizes, channels and
    // rates, a chunk before the samples, and a data chunk cut short by the end of the file.
    void pcmLayoutsPlayForTheirLength_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("bits");
        QTest::addColumn<QByteArray>("extraChunk");
        QTest::addColumn<int>("claimedMs");
        QTest::addColumn<int>("heldMs");
        QTest::newRow("8-bit stereo, 11025 Hz") << 11025 << 2 << 8 << QByteArray() << 600 << 600;
        QTest::newRow("16-bit stereo, 44100 Hz, odd chunk first")
            << 44100 << 2 << 16 << QByteArray("LIST\x03\0\0\0abc\0", 12) << 600 << 600;
        QTest::newRow("data chunk cut short") << 22050 << 1 << 16 << QByteArray() << 1500 << 500;
    }
    void pcmLayoutsPlayForTheirLength()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, bits);
        QFETCH(QByteArray, extraChunk);
        QFETCH(int, claimedMs);
        QFETCH(int, heldMs);
        const int frameBytes = channels * bits / 8;
        QByteArray samples;
        for (qint64 i = 0; i < qint64(rate) * heldMs / 1000; ++i) {
            const double v = 0.5 * std::sin(2 * M_PI * 440.0 * double(i) / rate);
            for (int c = 0; c < channels; ++c) {
                if (bits == 8) {
                    samples.append(char(quint8(128 + std::lround(127 * v))));
                } else {
                    const auto s = qint16(std::lround(32767 * v));
                    samples.append(char(s & 0xFF)).append(char((s >> 8) & 0xFF));
                }
            }
        }
        const auto le = [](quint32 v, int bytes) {
            QByteArray b;
            for (int i = 0; i < bytes; ++i)
                b.append(char((v >> (8 * i)) & 0xFF));
            return b;
        };
        const QByteArray fmt = QByteArray("fmt ") + le(16, 4) + le(1, 2) + le(channels, 2) + le(rate, 4)
                               + le(rate * frameBytes, 4) + le(frameBytes, 2) + le(bits, 2);
        const quint32 claimed = quint32(qint64(rate) * claimedMs / 1000 * frameBytes);
        const QByteArray body = QByteArray("WAVE") + fmt + extraChunk + "data" + le(claimed, 4) + samples;
        const QString file = path(QString(QTest::currentDataTag()).replace(' ', '_') + ".wav");
        QVERIFY(SoundCheck::makeFile(
            file, QByteArray("RIFF") + le(quint32(4 + fmt.size() + extraChunk.size() + 8 + claimed), 4) + body));

        SinkRecorder rec(path("layout.raw"));
        QVERIFY(rec.start());
        MMControl mci(&m_engines);
        mci.setWait(true);
        mci.setNotify(false);
        send(mci, file, {"Open", "Play", "Close"});
        const QList<Burst> bursts = rec.stop();
        QVERIFY2(bursts.size() == 1 && wholeSound(bursts[0], heldMs), qPrintable(SoundCheck::describe(bursts)));
    }

    void unplayableFilesPlayNothing_data()
    {
        QFile f(tone(500));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray wave = f.readAll();
        // Files the device hands to the engine: they look like wave files at first sight.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("truncated in the header") << "cut.wav" << wave.left(30);
        QTest::newRow("wave header, damaged body") << "damaged.wav" << wave.left(12) + SoundCheck::noise(20000, 7);
    }
    void unplayableFilesPlayNothing()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        const QString file = path(QString(QTest::currentDataTag()).replace(' ', '_') + "_" + name);
        QVERIFY(SoundCheck::makeFile(file, content));

        SinkRecorder rec(path("bad.raw"));
        QVERIFY(rec.start());
        MMControl mci(&m_engines);
        QSignalSpy done(&mci, &MMControl::done);

        // Waiting: the play comes back without sound.
        mci.setWait(true);
        mci.setNotify(false);
        send(mci, file, {"Close", "Open", "Play"});
        // Not waiting: the end is reported as a failure, and the program goes on.
        mci.setWait(false);
        mci.setNotify(true);
        send(mci, file, {"Close", "Open", "Play"});
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 15000);
        QCOMPARE(done.at(0).at(0).toInt(), int(MMControl::Failure));
        const int silentUntil = rec.elapsedMs();

        // The same device plays a good file afterwards.
        mci.setWait(true);
        send(mci, tone(500), {"Close", "Open", "Play"});
        const QList<Burst> bursts = rec.stop();
        QVERIFY2(bursts.size() == 1 && bursts[0].startMs >= silentUntil - 50 && wholeSound(bursts[0], 500),
                 qPrintable(QString("silent until %1 ms: %2").arg(silentUntil).arg(SoundCheck::describe(bursts))));
    }
};

QTEST_MAIN(TestQtMediaEngines)
#include "tst_qtmediaengines.moc"
