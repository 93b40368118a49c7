#include "Controls.h"
#include "ExactNames.h"
#include "FakePlatform.h"
#include "SoundCheck.h"

#include "clock/AlarmFrame.h"
#include "platform/MMControl.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The alarm frame on a window of its own, prepared as start-up prepares it. Its sound device
// plays through the engine double, which records every play.
struct AlarmWindow
{
    FakePlatform fake;
    QWidget window;
    AlarmFrame* frame;

    AlarmWindow()
        : frame(new AlarmFrame(fake.context(), &window))
    {
        frame->prepareDevice();
        window.resize(400, 300);
        window.show();
    }
    template <typename T = QWidget> T* control(const QString& name) { return ::control<T>(frame, name); }
    void click(const QString& name) { QTest::mouseClick(control(name), Qt::LeftButton); }
    void arm(bool continuous)
    {
        click(continuous ? "optModo(0)" : "optModo(1)");
        click("OptAlarm(1)");
    }
    // One tick of the clock at `now` with the alarm row naming `alarmAt`.
    void tick(const QTime& now, const QTime& alarmAt)
    {
        fake.clock.current.setTime(now);
        frame->tick(fake.clock.now(), alarmAt);
    }
    // What the user does while a sound plays: the click waits in the queue, as a real user's
    // does, until the program handles events again. "exit" stands for the program's end.
    void meanwhile(const QString& what)
    {
        if (what == "exit") {
            QMetaObject::invokeMethod(
                frame, [f = frame] { f->closeDevice(); }, Qt::QueuedConnection);
            return;
        }
        QWidget* target = control(what == "off" ? "OptAlarm(0)" : what == "i." ? "optModo(1)" : what);
        const QPointF local = QRectF(target->rect()).center();
        const QPointF global = target->mapToGlobal(local);
        QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonPress, local, global, Qt::LeftButton,
                                                            Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonRelease, local, global, Qt::LeftButton,
                                                            Qt::NoButton, Qt::NoModifier));
    }
};

} // namespace

class TestAlarm : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_tone;

    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void cleanupTestCase() { ExactNames::removeNamesNotText(QFile::encodeName(m_dir.path())); }

    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_tone = path("tone.wav");
        QVERIFY(SoundCheck::writeToneWav(m_tone, 200));
    }

    void startsDisarmedInterruptedAndRedCaptioned()
    {
        AlarmWindow w;
        QVERIFY(w.control<QRadioButton>("OptAlarm(0)")->isChecked());
        QVERIFY(w.control<QRadioButton>("optModo(1)")->isChecked());
        QCOMPARE(w.frame->AllarmeAttivo(), qint16(0));
        QCOMPARE(w.frame->palette().color(QPalette::WindowText), QColor(0xC0, 0x00, 0x00));
        QVERIFY(w.control<QPlainTextEdit>("txtNomeSuono")->isReadOnly());
        QCOMPARE(w.frame->MMControl1()->objectName(), QString("MMControl1"));
        w.click("OptAlarm(1)");
        QCOMPARE(w.frame->AllarmeAttivo(), qint16(-1));
        w.click("OptAlarm(0)");
        QCOMPARE(w.frame->AllarmeAttivo(), qint16(0));
    }

    void ringsWhenTheAlarmClockSaysSo_data()
    {
        QTest::addColumn<QTime>("previous");
        QTest::addColumn<QTime>("now");
        QTest::addColumn<bool>("armed");
        QTest::addColumn<QTime>("alarmAt");
        QTest::addColumn<int>("plays");
        QTest::newRow("the alarm second") << QTime(7, 4, 59) << QTime(7, 5, 0) << true << QTime(7, 5, 0) << 1;
        QTest::newRow("the clock jumped 30 s past it")
            << QTime(7, 4, 59) << QTime(7, 5, 30) << true << QTime(7, 5, 0) << 1;
        QTest::newRow("the clock jumped 90 s past it")
            << QTime(7, 4, 59) << QTime(7, 6, 30) << true << QTime(7, 5, 0) << 0;
        QTest::newRow("a second early") << QTime(7, 4, 58) << QTime(7, 4, 59) << true << QTime(7, 5, 0) << 0;
        QTest::newRow("not armed") << QTime(7, 4, 59) << QTime(7, 5, 0) << false << QTime(7, 5, 0) << 0;
        QTest::newRow("no time of day") << QTime(0, 59, 59) << QTime(1, 0, 0) << true << QTime() << 0;
    }
    void ringsWhenTheAlarmClockSaysSo()
    {
        QFETCH(QTime, previous);
        QFETCH(QTime, now);
        QFETCH(bool, armed);
        QFETCH(QTime, alarmAt);
        QFETCH(int, plays);
        AlarmWindow w;
        w.frame->setSoundPath(m_tone);
        if (armed)
            w.arm(false);
        QSignalSpy timer(w.frame, &AlarmFrame::timer1Enabled);
        w.tick(previous, alarmAt);
        w.tick(now, alarmAt);
        QCOMPARE(w.fake.media.count("play"), plays);
        if (plays) {
            // Played to its end before the tick returned, from the chosen file; once only.
            QVERIFY(w.fake.media.calls.last().wait);
            QCOMPARE(w.fake.media.opened(), QStringList{m_tone});
            w.tick(now.addSecs(1), alarmAt);
            QCOMPARE(w.fake.media.count("play"), plays);
        }
        QCOMPARE(timer.count(), 0);                                 // a single ring leaves the clock's timer alone
        QCOMPARE(w.frame->AllarmeAttivo(), qint16(armed ? -1 : 0)); // ringing does not disarm
    }

    // Two seconds before the ring the device gets the sound ready (the output opened ahead) for
    // the ring's play, and gives it up when the ring will not come; at rest it holds nothing.
    void getsTheSoundReadyJustBeforeTheRing_data()
    {
        QTest::addColumn<QString>("change");       // made after the tick two seconds before the ring
        QTest::addColumn<QStringList>("standBys"); // the paths the device stood by for; "" gives up
        QTest::addColumn<int>("plays");
        QTest::newRow("rings") << "" << QStringList{"tone"} << 1;
        QTest::newRow("switched off") << "off" << QStringList{"tone", ""} << 0;
        QTest::newRow("alarm moved on") << "later" << QStringList{"tone", ""} << 0;
        QTest::newRow("another file chosen") << "file" << QStringList{"tone", "", "other"} << 1;
    }
    void getsTheSoundReadyJustBeforeTheRing()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, standBys);
        QFETCH(int, plays);
        const QString other = path("other.wav");
        QVERIFY(QFile::exists(other) || QFile::copy(m_tone, other));
        for (QString& p : standBys)
            p = p == "tone" ? m_tone : p == "other" ? other : p;
        AlarmWindow w;
        w.frame->setSoundPath(m_tone);
        w.arm(false);
        QTime alarmAt(7, 5, 0);
        w.tick(QTime(7, 4, 57), alarmAt);
        QCOMPARE(w.fake.media.count("stand by"), 0);
        w.tick(QTime(7, 4, 58), alarmAt);
        QCOMPARE(w.fake.media.count("stand by"), 1);
        if (change == "off")
            w.click("OptAlarm(0)");
        else if (change == "later")
            alarmAt = QTime(8, 0, 0);
        else if (change == "file")
            w.frame->setSoundPath(other);
        w.tick(QTime(7, 4, 59), alarmAt);
        w.tick(QTime(7, 5, 0), alarmAt);
        w.tick(QTime(7, 5, 1), alarmAt);
        QStringList stoodBy;
        QStringList order;
        for (const auto& c : w.fake.media.calls) {
            if (c.command == "stand by")
                stoodBy << c.path;
            order << (c.command == "stand by" ? (c.path.isEmpty() ? "give up" : "stand by") : c.command);
        }
        QCOMPARE(stoodBy, standBys);
        QCOMPARE(w.fake.media.count("play"), plays);
        // The ring's play follows the stand-by it was made ready by, and takes it.
        if (plays)
            QCOMPARE(order.mid(order.lastIndexOf("stand by")), (QStringList{"stand by", "open", "play"}));
    }

    void continuousRingsUntilOff_data()
    {
        QTest::addColumn<QStringList>("actions"); // what the user does during each play, in turn
        QTest::addColumn<int>("plays");
        QTest::addColumn<bool>("offAtTheEnd");
        QTest::newRow("off during the second play") << QStringList{"", "off"} << 2 << true;
        QTest::newRow("i. chosen meanwhile does not stop it") << QStringList{"i.", "", "off"} << 3 << true;
        QTest::newRow("the exit ends it") << QStringList{"", "exit"} << 2 << false;
    }
    void continuousRingsUntilOff()
    {
        QFETCH(QStringList, actions);
        QFETCH(int, plays);
        QFETCH(bool, offAtTheEnd);
        AlarmWindow w;
        w.frame->setSoundPath(m_tone);
        w.arm(true);
        QSignalSpy timer(w.frame, &AlarmFrame::timer1Enabled);
        int played = 0;
        w.fake.media.duringPlay = [&] {
            w.fake.timers.advance(1000); // a play of a second, the round's least
            const QString what = actions.value(played++);
            if (!what.isEmpty())
                w.meanwhile(what);
        };
        w.tick(QTime(7, 4, 59), QTime(7, 5, 0));
        w.tick(QTime(7, 5, 0), QTime(7, 5, 0));

        QCOMPARE(played, plays);
        // The clock's timer is off for the whole ringing; "off" switches it on again.
        QCOMPARE(timer.count(), plays + (offAtTheEnd ? 1 : 0));
        for (int i = 0; i < plays; ++i)
            QCOMPARE(timer.at(i).at(0).toBool(), false);
        if (offAtTheEnd)
            QCOMPARE(timer.last().at(0).toBool(), true);
        QCOMPARE(w.frame->AllarmeAttivo(), qint16(offAtTheEnd ? 0 : -1));
        if (!offAtTheEnd)
            QCOMPARE(w.fake.media.calls.last().command, QString("close")); // the exit closed the device
    }

    // A sound that ends at once (it cannot be played): the continuous loop still handles the
    // user's events and gives each round its time instead of turning flat out. The timers' time
    // moves on by 50 ms at each turn of the event loop.
    void continuousLoopIdlesWhenThePlayEndsAtOnce()
    {
        AlarmWindow w;
        w.frame->setSoundPath(m_tone);
        w.fake.media.playOutcome = MMControl::Failure;
        w.arm(true);
        QTimer pump;
        connect(&pump, &QTimer::timeout, this, [&] { w.fake.timers.advance(50); });
        pump.start(0);
        QList<qint64> playedAt;
        w.fake.media.duringPlay = [&] {
            playedAt << w.fake.timers.now();
            if (playedAt.size() == 3)
                w.meanwhile("off");
        };
        w.tick(QTime(12, 0, 0), QTime(12, 0, 0));
        QCOMPARE(playedAt.size(), 3);
        for (int i = 1; i < playedAt.size(); ++i)
            QVERIFY2(playedAt[i] - playedAt[i - 1] >= 1000,
                     qPrintable(QString("rounds began at %1 ms")
                                    .arg(QStringList{QString::number(playedAt[0]), QString::number(playedAt[1]),
                                                     QString::number(playedAt[2])}
                                             .join(", "))));
        QCOMPARE(w.frame->AllarmeAttivo(), qint16(0));
    }

    void testButtonPlaysWithTheAlarmOff()
    {
        AlarmWindow w;
        w.frame->setSoundPath(m_tone);
        w.click("cmdProvaSuono");
        QCOMPARE(w.fake.media.count("play"), 1);
        QCOMPARE(w.fake.media.opened(), QStringList{m_tone});
        QCOMPARE(w.frame->AllarmeAttivo(), qint16(0));
    }

    void chooseSoundFile_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("name");
        QTest::newRow("chosen") << false << "gallo.wav";
        QTest::newRow("cancelled") << true << "gallo.wav";
        // The box shows these as spaces or line breaks; the alarm plays the file all the same.
        QTest::newRow("no-break space, CR, line separator") << false << "gallo\u00A0del\rmattino\u2028.wav";
    }
    void chooseSoundFile()
    {
        QFETCH(bool, cancel);
        QFETCH(QString, name);
        AlarmWindow w;
        const QString before = path("old/Campanel.wav");
        w.frame->setSoundPath(before);
        QVERIFY(QDir(m_dir.path()).mkpath("suoni"));
        const QString chosen = path("suoni/" + name);
        QVERIFY(QFile::exists(chosen) || QFile::copy(m_tone, chosen));
        w.fake.dialogs.fileAnswers.append(cancel ? OpenFileResult{true, {}} : OpenFileResult{false, chosen});
        w.click("cmdSelezionaSuono");
        QCOMPARE(w.fake.dialogs.fileRequests.size(), 1);
        const OpenFileRequest& asked = w.fake.dialogs.fileRequests.first();
        QCOMPARE(asked.title, QString("Pravento 1.0 - Seleziona suono"));
        QVERIFY(asked.filter.endsWith("|*.wav"));
        QCOMPARE(w.frame->soundPath(), cancel ? before : chosen);
        QVERIFY(!w.control<QPlainTextEdit>("txtNomeSuono")->toPlainText().isEmpty());
        if (cancel)
            return;
        w.click("cmdProvaSuono");
        QCOMPARE(w.fake.media.opened(), QStringList{chosen});
        QCOMPARE(w.fake.media.count("play"), 1);
    }

    // A sound whose name is not valid text plays: the device opens the dialog's exact bytes,
    // and its engine reaches that very file.
    void chosenSoundNamedByBytesThatAreNotText()
    {
        AlarmWindow w;
        const QByteArray exact = ExactNames::join(m_dir.path(), "gallo non\xFFutf8.wav");
        const QByteArray tone = ExactNames::read(QFile::encodeName(m_tone));
        QVERIFY(ExactNames::write(exact, tone));
        w.fake.dialogs.fileAnswers.append(OpenFileResult{false, QFile::decodeName(exact), exact});
        w.click("cmdSelezionaSuono");
        QCOMPARE(w.frame->soundPath(), QFile::decodeName(exact));
        w.click("cmdProvaSuono");
        QCOMPARE(w.fake.media.opened().size(), 1);
        QCOMPARE(w.fake.media.count("play"), 1);
        // The device stays open after a play: what the engine was given reads as the file.
        QCOMPARE(ExactNames::read(QFile::encodeName(w.fake.media.opened().first())), tone);
    }

    void defaultSoundPath_data()
    {
        QTest::addColumn<bool>("inStartDir");
        QTest::addColumn<bool>("shipped");
        QTest::addColumn<QString>("expected"); // relative to the temporary folder
        QTest::newRow("the start directory's bell") << true << true << "start/Campanel.wav";
        QTest::newRow("started elsewhere: the shipped bell") << false << true << "share/Campanel.wav";
        QTest::newRow("no bell anywhere") << false << false << "start/Campanel.wav";
    }
    void defaultSoundPath()
    {
        QFETCH(bool, inStartDir);
        QFETCH(bool, shipped);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("start");
        QDir(dir.path()).mkpath("share");
        if (inStartDir)
            QVERIFY(QFile::copy(m_tone, dir.filePath("start/Campanel.wav")));
        if (shipped)
            QVERIFY(QFile::copy(m_tone, dir.filePath("share/Campanel.wav")));
        const QStringList candidates{dir.filePath("missing/Campanel.wav"), dir.filePath("share/Campanel.wav")};
        QCOMPARE(AlarmFrame::defaultSoundPath(dir.filePath("start"), candidates), dir.filePath(expected));
    }
};

QTEST_MAIN(TestAlarm)
#include "tst_alarm.moc"
