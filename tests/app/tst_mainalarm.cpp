#include "FakePlatform.h"
#include "SoundCheck.h"

#include "app/frmTime1.h"
#include "clock/AlarmFrame.h"
#include "clock/SecondTicker.h"
#include "clock/TimeSettingsFrame.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using SoundCheck::Burst;
using SoundCheck::SinkRecorder;

// The alarm on the main window, rung by the window's own one-second timer; "now" comes from
// the clock's test double.
class TestMainAlarm : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_tone;
    std::unique_ptr<FakePlatform> m_platform;
    std::unique_ptr<frmTime1> m_window;

    template <typename T = QWidget>
    T* control(const QString& name)
    {
        auto* w = m_window->findChild<T*>(name);
        if (!w)
            qFatal("no control %s", qPrintable(name));
        return w;
    }
    QString clockText() { return control<QLabel>("Label2")->text(); }
    void setAlarmRow(const QString& h, const QString& m, const QString& s)
    {
        control<QLineEdit>("txtImpostallarme(0)")->setText(h);
        control<QLineEdit>("txtImpostallarme(1)")->setText(m);
        control<QLineEdit>("txtImpostallarme(2)")->setText(s);
    }

private slots:
    void initTestCase()
    {
        const QString why = SinkRecorder::unavailable();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        m_tone = m_dir.filePath("tone.wav");
        QVERIFY(SoundCheck::writeToneWav(m_tone, 600));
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
        QTRY_COMPARE_WITH_TIMEOUT(clockText(), QString("07:04:58"), 3000);
    }

    void cleanup() { m_window.reset(); }

    void minimisedWindowRingsOnceAtTheAlarmSecond()
    {
        setAlarmRow("7", "5", "0");
        QCOMPARE(control<TimeSettingsFrame>("Frame4")->alarmTimeText(), QString("7:5:0"));
        control<QRadioButton>("OptAlarm(1)")->click();
        control<QPushButton>("cmdRiduci")->click();
        QVERIFY(m_window->isMinimized());

        SinkRecorder rec(m_dir.filePath("minimised.raw"));
        QVERIFY(rec.start());
        m_platform->clock.current.setTime(QTime(7, 5, 0));
        QTRY_COMPARE_WITH_TIMEOUT(clockText(), QString("07:05:00"), 5000);
        m_platform->clock.current.setTime(QTime(7, 5, 1));
        QTRY_COMPARE_WITH_TIMEOUT(clockText(), QString("07:05:01"), 3000);
        const QList<Burst> heard = rec.stop();
        QVERIFY2(heard.size() == 1 && std::abs(heard[0].lengthMs - 600) <= 150,
                 qPrintable(SoundCheck::describe(heard)));
    }

    void continuousAlarmHoldsTheClockUntilOff()
    {
        setAlarmRow("7", "5", "0");
        control<QRadioButton>("optModo(0)")->click();
        control<QRadioButton>("OptAlarm(1)")->click();
        auto* timer1 = m_window->findChild<SecondTicker*>("Timer1");
        QVERIFY(timer1);

        // While it rings, the clock moves on but neither the timer nor the display does; "off"
        // ends it, the display keeps the alarm time until the next tick.
        QString shownWhileRinging;
        bool timerWhileRinging = true;
        bool offClicked = false;
        QTimer::singleShot(2500, this, [&] {
            shownWhileRinging = clockText();
            timerWhileRinging = timer1->isEnabled();
            m_platform->clock.current.setTime(QTime(7, 5, 3));
            control<QRadioButton>("OptAlarm(0)")->click();
            offClicked = true;
        });
        SinkRecorder rec(m_dir.filePath("continuous.raw"));
        QVERIFY(rec.start());
        m_platform->clock.current.setTime(QTime(7, 5, 0));
        QTRY_VERIFY_WITH_TIMEOUT(offClicked, 8000);
        QCOMPARE(shownWhileRinging, QString("07:04:58"));
        QVERIFY(!timerWhileRinging);
        QTRY_COMPARE_WITH_TIMEOUT(clockText(), QString("07:05:00"), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(clockText(), QString("07:05:03"), 3000);
        QVERIFY(timer1->isEnabled());
        const QList<Burst> heard = rec.stop();
        QVERIFY2(heard.size() >= 2, qPrintable(SoundCheck::describe(heard)));
    }
};

QTEST_MAIN(TestMainAlarm)
#include "tst_mainalarm.moc"
