#include "FakePlatform.h"
#include "SoundCheck.h"

#include "clock/AlarmFrame.h"
#include "platform/MMControl.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

using SoundCheck::Burst;
using SoundCheck::SinkRecorder;

namespace {

// The alarm frame on a window of its own, prepared as start-up prepares it.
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
    template <typename T = QWidget>
    T* control(const QString& name)
    {
        auto* w = frame->findChild<T*>(name);
        if (!w)
            qFatal("no control %s", qPrintable(name));
        return w;
    }
    void click(const QString& name) { QTest::mouseClick(control(name), Qt::LeftButton); }
    void arm(bool continuous)
    {
        click(continuous ? "optModo(0)" : "optModo(1)");
        click("OptAlarm(1)");
    }
    // One tick of the clock at the fake clock's time, with the alarm row holding `fields`.
    void tick(const QString& fields) { frame->checkAlarm(fake.clock.now().toString("hh:mm:ss"), fields); }
};

// What the user does while the program is busy ringing: the clicks wait in the queue, as a
// real user's do, until the program handles events again.
class LateUser
{
public:
    LateUser(AlarmWindow& w, SinkRecorder& rec, const QStringList& actions)
    {
        // Events are made here, on the window's thread, and only posted from the other one.
        for (const QString& action : actions) {
            const int at = action.section(':', 0, 0).toInt();
            const QString what = action.section(':', 1);
            Step step{at, {}, {}};
            if (what == "exit") {
                step.call = [frame = w.frame] { frame->closeDevice(); };
            } else {
                QWidget* target = w.control(what == "off" ? "OptAlarm(0)" : what == "i." ? "optModo(1)" : what);
                const QPointF local = QRectF(target->rect()).center();
                const QPointF global = target->mapToGlobal(local);
                for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                    step.events.append({target, new QMouseEvent(type, local, global, Qt::LeftButton,
                                                                type == QEvent::MouseButtonPress ? Qt::LeftButton
                                                                                                 : Qt::NoButton,
                                                                Qt::NoModifier)});
            }
            m_steps.append(step);
        }
        m_thread.reset(QThread::create([this, &rec, receiver = w.frame] {
            QElapsedTimer clock;
            clock.start();
            for (Step& step : m_steps) {
                QThread::msleep(qMax<qint64>(0, step.at - clock.elapsed()));
                step.mark = rec.elapsedMs();
                for (auto& [target, event] : step.events)
                    QCoreApplication::postEvent(target, std::exchange(event, nullptr));
                if (step.call)
                    QMetaObject::invokeMethod(receiver, step.call, Qt::QueuedConnection);
            }
        }));
        m_thread->start();
    }
    ~LateUser()
    {
        m_thread->wait();
        for (Step& step : m_steps)
            for (auto& e : step.events)
                delete e.second;
    }
    // The recording's time when each action was taken.
    int mark(int i) const { return m_steps.at(i).mark; }
    void wait() { m_thread->wait(); }

private:
    struct Step
    {
        int at;
        QList<std::pair<QWidget*, QEvent*>> events;
        std::function<void()> call;
        int mark = -1;
    };
    QList<Step> m_steps;
    std::unique_ptr<QThread> m_thread;
};

bool near(int ms, int expected)
{
    return std::abs(ms - expected) <= 150;
}

} // namespace

class TestAlarm : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_tone;
    QString m_noServer;

    QString path(const QString& name) const { return m_dir.filePath(name); }
    void needSound()
    {
        if (!m_noServer.isEmpty())
            QSKIP(qPrintable(m_noServer));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_tone = path("tone.wav");
        QVERIFY(SoundCheck::writeToneWav(m_tone, 600));
        m_noServer = SinkRecorder::unavailable();
    }

    void controlsStandWhereTheLayoutPutsThem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("twips");
        QTest::newRow("Frame1") << "Frame1" << "Allarme" << QRect(168, 2508, 2676, 1608);
        QTest::newRow("Frame2") << "Frame2" << "Stato" << QRect(180, 216, 1116, 540);
        QTest::newRow("on") << "OptAlarm(1)" << "on" << QRect(45, 210, 492, 180);
        QTest::newRow("off") << "OptAlarm(0)" << "off" << QRect(564, 216, 480, 180);
        QTest::newRow("Frame3") << "Frame3" << "Modo" << QRect(1368, 216, 1116, 540);
        QTest::newRow("c.") << "optModo(0)" << "c." << QRect(45, 225, 408, 156);
        QTest::newRow("i.") << "optModo(1)" << "i." << QRect(540, 228, 408, 156);
        QTest::newRow("sound path") << "txtNomeSuono" << "" << QRect(168, 828, 1992, 564);
        QTest::newRow("choose") << "cmdSelezionaSuono" << "..." << QRect(2232, 828, 252, 252);
        QTest::newRow("try") << "cmdProvaSuono" << "..." << QRect(2232, 1140, 252, 252);
    }
    void controlsStandWhereTheLayoutPutsThem()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QRect, twips);
        AlarmWindow w;
        QWidget* c = name == "Frame1" ? w.frame : w.control(name);
        QCOMPARE(c->objectName(), name);
        QCOMPARE(c->geometry(), Twips::rect(twips.x(), twips.y(), twips.width(), twips.height()));
        QString text = c->property("text").toString();
        if (auto* box = qobject_cast<QGroupBox*>(c))
            text = box->title();
        QCOMPARE(text, caption);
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

    void alarmTimeIsReadAsATimeOfDay_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no leading zeros") << "7:5:0" << "07:05:00";
        QTest::newRow("as the fields start") << "00:00:00" << "00:00:00";
        QTest::newRow("last second of the day") << "23:59:59" << "23:59:59";
        QTest::newRow("hour 24") << "24:00:00" << "";
        QTest::newRow("minute 60") << "12:60:00" << "";
        QTest::newRow("empty field") << "12::00" << "";
    }
    void alarmTimeIsReadAsATimeOfDay()
    {
        QFETCH(QString, fields);
        QFETCH(QString, expected);
        QCOMPARE(AlarmFrame::alarmTimeText(fields), expected);
    }

    void ringsOnceOnlyOnTheAlarmSecond_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QTime>("now");
        QTest::addColumn<bool>("armed");
        QTest::addColumn<int>("bursts");
        QTest::newRow("7, 5, 0 at 07:05:00") << "7:5:0" << QTime(7, 5, 0) << true << 1;
        QTest::newRow("midnight") << "00:00:00" << QTime(0, 0, 0) << true << 1;
        QTest::newRow("a second late") << "7:5:0" << QTime(7, 5, 1) << true << 0;
        QTest::newRow("a second early") << "7:5:0" << QTime(7, 4, 59) << true << 0;
        QTest::newRow("the hour of another day part") << "7:5:0" << QTime(19, 5, 0) << true << 0;
        QTest::newRow("not armed") << "7:5:0" << QTime(7, 5, 0) << false << 0;
        QTest::newRow("no time of day") << "25:0:0" << QTime(1, 0, 0) << true << 0;
    }
    void ringsOnceOnlyOnTheAlarmSecond()
    {
        needSound();
        QFETCH(QString, fields);
        QFETCH(QTime, now);
        QFETCH(bool, armed);
        QFETCH(int, bursts);
        AlarmWindow w;
        w.frame->setSoundPath(m_tone);
        if (armed)
            w.arm(false);
        QSignalSpy timer(w.frame, &AlarmFrame::timer1Enabled);
        w.fake.clock.current.setTime(now);
        SinkRecorder rec(path("once.raw"));
        QVERIFY(rec.start());
        w.tick(fields);
        const int returnedAt = rec.elapsedMs();
        const QList<Burst> heard = rec.stop();
        QVERIFY2(heard.size() == bursts, qPrintable(SoundCheck::describe(heard)));
        if (bursts) {
            QVERIFY2(near(heard[0].lengthMs, 600), qPrintable(SoundCheck::describe(heard)));
            // The tick held the thread until the sound had ended.
            QVERIFY2(heard[0].endMs() <= returnedAt + 100, qPrintable(QString("returned at %1").arg(returnedAt)));
        }
        QCOMPARE(timer.count(), 0); // a single ring leaves the clock's timer alone
        QCOMPARE(w.frame->AllarmeAttivo(), qint16(armed ? -1 : 0)); // ringing does not disarm
    }

    void continuousRingsUntilOff_data()
    {
        QTest::addColumn<QStringList>("actions"); // "ms after the alarm second:what"
        QTest::addColumn<int>("atLeast");
        QTest::newRow("off during the second play") << QStringList{"1300:off"} << 2;
        QTest::newRow("i. chosen meanwhile does not stop it") << QStringList{"300:i.", "2300:off"} << 3;
        QTest::newRow("the exit ends it") << QStringList{"1300:exit"} << 2;
    }
    void continuousRingsUntilOff()
    {
        needSound();
        QFETCH(QStringList, actions);
        QFETCH(int, atLeast);
        AlarmWindow w;
        w.frame->setSoundPath(m_tone);
        w.arm(true);
        QSignalSpy timer(w.frame, &AlarmFrame::timer1Enabled);
        w.fake.clock.current.setTime(QTime(7, 5, 0));
        SinkRecorder rec(path("continuous.raw"));
        QVERIFY(rec.start());
        LateUser user(w, rec, actions);
        w.tick("7:5:0");
        user.wait();
        const int ending = int(actions.size()) - 1;
        const int stopMark = user.mark(ending);
        const QList<Burst> heard = rec.stop();
        const QString seen = QString("stop at %1 ms: %2").arg(stopMark).arg(SoundCheck::describe(heard));

        QVERIFY2(heard.size() >= atLeast, qPrintable(seen));
        for (const Burst& b : heard) {
            QVERIFY2(near(b.lengthMs, 600), qPrintable(seen));
            // The play under way when the user stopped it was the last.
            QVERIFY2(b.startMs <= stopMark + 100, qPrintable(seen));
        }
        if (actions.first().endsWith(":i.")) {
            const int after = int(std::count_if(heard.begin(), heard.end(),
                                                 [&](const Burst& b) { return b.startMs > user.mark(0) + 100; }));
            QVERIFY2(after >= 2, qPrintable(seen));
        }
        // The clock's timer is off for the whole ringing; "off" switches it on again.
        const bool off = actions.last().endsWith(":off");
        QVERIFY(timer.count() >= 2);
        for (int i = 0; i < timer.count() - 1; ++i)
            QCOMPARE(timer.at(i).at(0).toBool(), false);
        QCOMPARE(timer.last().at(0).toBool(), off);
        QCOMPARE(w.frame->AllarmeAttivo(), qint16(off ? 0 : -1));
    }

    void testButtonPlaysWithTheAlarmOff()
    {
        needSound();
        AlarmWindow w;
        w.frame->setSoundPath(m_tone);
        SinkRecorder rec(path("try.raw"));
        QVERIFY(rec.start());
        w.click("cmdProvaSuono");
        const QList<Burst> heard = rec.stop();
        QVERIFY2(heard.size() == 1 && near(heard[0].lengthMs, 600), qPrintable(SoundCheck::describe(heard)));
        QCOMPARE(w.frame->AllarmeAttivo(), qint16(0));
    }

    void minimisedWindowRings()
    {
        needSound();
        AlarmWindow w;
        w.frame->setSoundPath(m_tone);
        w.arm(false);
        w.window.showMinimized();
        QTRY_VERIFY(w.window.isMinimized());
        w.fake.clock.current.setTime(QTime(6, 30, 0));
        SinkRecorder rec(path("minimised.raw"));
        QVERIFY(rec.start());
        w.tick("6:30:0");
        const QList<Burst> heard = rec.stop();
        QVERIFY2(heard.size() == 1 && near(heard[0].lengthMs, 600), qPrintable(SoundCheck::describe(heard)));
    }

    void unplayableSoundStaysSilentAndTheLoopIdles_data()
    {
        QFile wave(m_tone);
        QVERIFY(wave.open(QIODevice::ReadOnly));
        SoundCheck::addUnplayableRows(wave.readAll());
    }
    void unplayableSoundStaysSilentAndTheLoopIdles()
    {
        needSound();
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        const QString file = path("bad_" + name);
        QVERIFY(SoundCheck::makeFile(file, content));
        AlarmWindow w;
        w.frame->setSoundPath(file);
        SinkRecorder rec(path("bad.raw"));
        QVERIFY(rec.start());

        w.click("cmdProvaSuono");
        w.arm(false);
        w.tick("12:0:0");

        // Continuous: the loop keeps handling events (the click on "off" below is one) and
        // takes its time over each round instead of turning flat out.
        w.click("optModo(0)");
        QSignalSpy timer(w.frame, &AlarmFrame::timer1Enabled);
        QTimer::singleShot(2500, w.frame, [&w] { w.click("OptAlarm(0)"); });
        w.tick("12:0:0");
        const int rounds = int(timer.count()) - 1;
        QVERIFY2(rounds >= 2 && rounds <= 4, qPrintable(QString("%1 rounds in 2.5 s").arg(rounds)));
        QCOMPARE(timer.last().at(0).toBool(), true);

        const QList<Burst> heard = rec.stop();
        QVERIFY2(heard.isEmpty(), qPrintable(SoundCheck::describe(heard)));
    }

    void chooseSoundFile_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("chosen") << false;
        QTest::newRow("cancelled") << true;
    }
    void chooseSoundFile()
    {
        QFETCH(bool, cancel);
        AlarmWindow w;
        const QString before = path("old/Campanel.wav");
        w.frame->setSoundPath(before);
        const QString chosen = path("suoni/gallo.wav");
        w.fake.dialogs.fileAnswers.append(cancel ? OpenFileResult{true, {}} : OpenFileResult{false, chosen});
        w.click("cmdSelezionaSuono");
        QCOMPARE(w.fake.dialogs.fileRequests.size(), 1);
        const OpenFileRequest& asked = w.fake.dialogs.fileRequests.first();
        QCOMPARE(asked.title, QString("Pravento 1.0 - Seleziona suono"));
        QVERIFY(asked.filter.endsWith("|*.wav"));
        QCOMPARE(w.frame->soundPath(), cancel ? before : chosen);
        QCOMPARE(w.control<QPlainTextEdit>("txtNomeSuono")->toPlainText(), w.frame->soundPath());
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
