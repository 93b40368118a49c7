#include "Controls.h"
#include "FakePlatform.h"
#include "SoundCheck.h"

#include "app/frmTime1.h"
#include "clock/AlarmFrame.h"
#include "clock/SecondTicker.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

// The alarm on the main window, rung by the window's own one-second timer; "now" comes from
// the clock's test double, the timer wakes when the test moves the timers' time on, and the
// sound device plays through the engine double.
class TestMainAlarm : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_tone;
    std::unique_ptr<FakePlatform> m_platform;
    std::unique_ptr<frmTime1> m_window;

    template <typename T = QWidget> T* control(const QString& name) { return ::control<T>(m_window.get(), name); }
    QString clockText() { return control<QLabel>("Label2")->text(); }
    void setAlarmRow(const QString& h, const QString& m, const QString& s)
    {
        control<QLineEdit>("txtImpostallarme(0)")->setText(h);
        control<QLineEdit>("txtImpostallarme(1)")->setText(m);
        control<QLineEdit>("txtImpostallarme(2)")->setText(s);
    }
    // Sets the clock and wakes the window's timer until the window has shown that time (its
    // tick has run; a timer woken just before its second waits for it).
    bool showTime(const QTime& time)
    {
        m_platform->clock.current.setTime(time);
        const QString text = time.toString("hh:mm:ss");
        for (int wakes = 0; wakes < 3 && clockText() != text; ++wakes)
            m_platform->timers.fireNext();
        return clockText() == text;
    }
    int plays() const { return m_platform->media.count("play"); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_tone = m_dir.filePath("tone.wav");
        QVERIFY(SoundCheck::writeToneWav(m_tone, 200));
    }

    void init()
    {
        m_platform = std::make_unique<FakePlatform>();
        m_platform->clock.current = QDateTime(QDate(2026, 12, 13), QTime(7, 4, 58));
        m_window = std::make_unique<frmTime1>(m_platform->context());
        auto* alarm = control<AlarmFrame>("Frame1");
        alarm->prepareDevice();
        alarm->setSoundPath(m_tone);
        m_window->show();
        QVERIFY(showTime(QTime(7, 4, 58)));
    }

    void cleanup() { m_window.reset(); }

    void minimisedWindowRingsOnceAtTheAlarmSecond()
    {
        setAlarmRow("7", "5", "0");
        control<QRadioButton>("OptAlarm(1)")->click();
        control<QPushButton>("cmdRiduci")->click();
        QVERIFY(m_window->isMinimized());

        QVERIFY(showTime(QTime(7, 5, 0)));
        QCOMPARE(plays(), 1);
        QCOMPARE(m_platform->media.opened(), QStringList{m_tone});
        QVERIFY(showTime(QTime(7, 5, 1)));
        QCOMPARE(plays(), 1);
    }

    // The clock moves by leaps (a machine waking up, a clock set by hand): an alarm up to a
    // minute behind still rings, once; one further behind does not; a clock set back rings it again.
    void leapsOfTheClock()
    {
        setAlarmRow("7", "5", "0");
        control<QRadioButton>("OptAlarm(1)")->click();
        QVERIFY(showTime(QTime(7, 4, 59)));
        QVERIFY(showTime(QTime(7, 5, 30)));
        QCOMPARE(plays(), 1);
        QVERIFY(showTime(QTime(7, 5, 31)));
        QCOMPARE(plays(), 1);

        QVERIFY(showTime(QTime(7, 4, 0)));
        QVERIFY(showTime(QTime(7, 4, 59)));
        QCOMPARE(plays(), 1);
        QVERIFY(showTime(QTime(7, 5, 0)));
        QCOMPARE(plays(), 2);

        QVERIFY(showTime(QTime(7, 4, 59)));
        QVERIFY(showTime(QTime(7, 6, 30)));
        QCOMPARE(plays(), 2);
    }

    void continuousAlarmHoldsTheClockUntilOff()
    {
        setAlarmRow("7", "5", "0");
        control<QRadioButton>("optModo(0)")->click();
        control<QRadioButton>("OptAlarm(1)")->click();
        auto* timer1 = m_window->findChild<SecondTicker*>("Timer1");
        QVERIFY(timer1);

        // While it rings, the clock moves on but neither the timer nor the display does; "off"
        // (clicked during the second play) ends it, the display keeps the alarm's previous
        // second until the next tick.
        QString shownWhileRinging;
        bool timerWhileRinging = true;
        // Each play takes a second of the timers' time, the round's least.
        m_platform->media.duringPlay = [&] {
            m_platform->timers.advance(1000);
            if (plays() != 2)
                return;
            shownWhileRinging = clockText();
            timerWhileRinging = timer1->isEnabled();
            m_platform->clock.current.setTime(QTime(7, 5, 3));
            auto* off = control<QRadioButton>("OptAlarm(0)");
            const QPointF at = QRectF(off->rect()).center();
            for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                QCoreApplication::postEvent(
                    off,
                    new QMouseEvent(type, at, off->mapToGlobal(at), Qt::LeftButton,
                                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
        };
        QVERIFY(showTime(QTime(7, 5, 0)));
        QCOMPARE(plays(), 2);
        QCOMPARE(shownWhileRinging, QString("07:04:58"));
        QVERIFY(!timerWhileRinging);
        QVERIFY(timer1->isEnabled());
        QVERIFY(m_platform->timers.fireNext());
        QCOMPARE(clockText(), QString("07:05:03"));
        QVERIFY(timer1->isEnabled());
        QCOMPARE(plays(), 2);
    }
};

QTEST_MAIN(TestMainAlarm)
#include "tst_mainalarm.moc"
