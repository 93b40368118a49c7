/*
 * Tests the alarm clock's decision to ring on each tick, its two-second look-ahead, and how the
 * three alarm fields become a time of day. Most rows arm an alarm, feed a sequence of clock
 * readings through run, and compare which ticks rang. The alarm clock remembers earlier ticks, so
 * rows check that the alarm second rings once, that up to 60 s late still rings while 90 s late
 * stays silent, and that setting the clock back before the alarm lets it ring again.
 */
#include "FakePlatform.h"

#include "clock/AlarmClock.h"
#include "clock/TimeEntry.h"

#include <QTest>

// The alarm clock's decision, tick by tick, with the clock's test double standing for the
// system clock.
class TestAlarmClock : public QObject
{
    Q_OBJECT

private:
    // Ticks the alarm clock at each time in turn (hh:mm:ss, the same day unless marked "+1"
    // for the next) and returns which ticks rang.
    static QList<bool> run(AlarmClock& alarm, FakeClock& clock, const QStringList& ticks)
    {
        QList<bool> rang;
        // The day is read once, before the loop, so an unmarked tick after a "+1" tick falls back
        // on the first day.
        const QDate day = clock.current.date();
        for (const QString& t : ticks) {
            const bool nextDay = t.endsWith("+1");
            // Example: "00:00:20+1" gives left(8) "00:00:20" on the next day, then 00:00:20.004
            // once the 4 ms are added.
            clock.current = QDateTime(day.addDays(nextDay ? 1 : 0), QTime::fromString(t.left(8), "hh:mm:ss"))
                                .addMSecs(4); // a tick comes a few ms past the second
            rang << alarm.tick(clock.now());
        }
        return rang;
    }

private slots:
    void startsDisarmedOnceWithoutATime()
    {
        AlarmClock alarm;
        QVERIFY(!alarm.isArmed());
        QCOMPARE(alarm.mode(), AlarmClock::Mode::Once);
        QVERIFY(!alarm.time().isValid());
        // Disarmed and without a time, not even midnight rings.
        QVERIFY(!alarm.tick(QDateTime(QDate(2026, 12, 13), QTime(0, 0, 0))));
    }

    void ticksThatRing_data()
    {
        QTest::addColumn<QTime>("alarmAt");
        QTest::addColumn<QStringList>("ticks");
        QTest::addColumn<QList<bool>>("rang");
        const QTime at(7, 5, 0);
        QTest::newRow("second by second: once, on the alarm second")
            << at << QStringList{"07:04:58", "07:04:59", "07:05:00", "07:05:01", "07:05:02"}
            << QList<bool>{false, false, true, false, false};
        QTest::newRow("jump over the alarm second, 30 s late: once")
            << at << QStringList{"07:04:59", "07:05:30", "07:05:31"} << QList<bool>{false, true, false};
        // Exactly 60 s past the alarm second is still inside the window that rings.
        QTest::newRow("60 s late still rings") << at << QStringList{"07:04:59", "07:06:00"} << QList<bool>{false, true};
        QTest::newRow("jump to 90 s late: silent")
            << at << QStringList{"07:04:59", "07:06:30", "07:06:31"} << QList<bool>{false, false, false};
        // Going back to 07:04:00, before the alarm, lets the next pass over 07:05:00 ring a second
        // time.
        QTest::newRow("clock set back before the alarm: rings again")
            << at << QStringList{"07:04:59", "07:05:30", "07:04:00", "07:04:59", "07:05:00", "07:05:01"}
            << QList<bool>{false, true, false, false, true, false};
        // 07:05:10 is still after the alarm second, which has already rung, so the set-back does
        // not ring again.
        QTest::newRow("clock set back after the alarm: no second ring")
            << at << QStringList{"07:05:00", "07:05:30", "07:05:10"} << QList<bool>{true, false, false};
        // Alarm 23:59:50: the jump from 23:59:40 to 00:00:20 the next day lands 30 s past it and
        // rings, although the date changed.
        QTest::newRow("silent ticks missed across midnight")
            << QTime(23, 59, 50) << QStringList{"23:59:40", "00:00:20+1"} << QList<bool>{false, true};
        QTest::newRow("midnight alarm") << QTime(0, 0, 0) << QStringList{"23:59:59", "00:00:00+1"}
                                        << QList<bool>{false, true};
        // The earlier tick is a day and a minute back, yet the ring comes because the tick is only
        // 30 s past the alarm second.
        QTest::newRow("a whole day suspended, waking 30 s after the alarm")
            << at << QStringList{"07:04:00", "07:05:30+1"} << QList<bool>{false, true};
        // 19:05:00 is twelve hours from 07:05:00, so the comparison covers the whole 24-hour day.
        QTest::newRow("the same time of another part of the day")
            << at << QStringList{"19:04:59", "19:05:00"} << QList<bool>{false, false};
        // With no earlier tick, only the alarm second itself rings; the next row, 10 s past it,
        // does not.
        QTest::newRow("first tick ever, on the alarm second") << at << QStringList{"07:05:00"} << QList<bool>{true};
        QTest::newRow("first tick ever, after the alarm second") << at << QStringList{"07:05:10"} << QList<bool>{false};
    }
    void ticksThatRing()
    {
        QFETCH(QTime, alarmAt);
        QFETCH(QStringList, ticks);
        QFETCH(QList<bool>, rang);
        FakeClock clock;
        AlarmClock alarm;
        alarm.setArmed(true);
        alarm.setTime(alarmAt);
        QCOMPARE(run(alarm, clock, ticks), rang);
    }

    void disarmedOrTimelessNeverRings()
    {
        FakeClock clock;
        AlarmClock alarm;
        alarm.setTime(QTime(7, 5, 0));
        QCOMPARE(run(alarm, clock, {"07:04:59", "07:05:00"}), (QList<bool>{false, false}));
        // Armed after the alarm second went by while disarmed: the ticks seen meanwhile count.
        alarm.setArmed(true);
        // 07:05:01 is past the alarm second, which was already seen at 07:05:00 while disarmed, so
        // arming now does not ring.
        QCOMPARE(run(alarm, clock, {"07:05:01"}), QList<bool>{false});
        // An invalid time silences the alarm, even across midnight on the next day.
        alarm.setTime(QTime());
        QCOMPARE(run(alarm, clock, {"07:05:02", "00:00:00+1"}), (QList<bool>{false, false}));
    }

    // The two seconds before the alarm's own get the sound ready; the alarm second itself, the
    // others and a disarmed or timeless alarm do not.
    void ringsWithinTwoSeconds_data()
    {
        QTest::addColumn<QTime>("alarmAt");
        QTest::addColumn<QString>("now"); // hh:mm:ss.zzz, "+1" marking the next day
        QTest::addColumn<bool>("near");
        const QTime at(7, 5, 0);
        QTest::newRow("2 s before, as a tick comes") << at << "07:04:58.004" << true;
        QTest::newRow("1 s before") << at << "07:04:59.004" << true;
        QTest::newRow("just before the second") << at << "07:04:59.999" << true;
        // The two-second bound is inclusive: 07:04:58.000 counts as near.
        QTest::newRow("exactly 2 s before") << at << "07:04:58.000" << true;
        QTest::newRow("3 s before") << at << "07:04:57.004" << false;
        QTest::newRow("on the alarm second") << at << "07:05:00.004" << false;
        // 23:59:59.004 is less than a second before a midnight alarm on the next day.
        QTest::newRow("across midnight") << QTime(0, 0, 0) << "23:59:59.004" << true;
        QTest::newRow("no time of day") << QTime() << "07:04:59.004" << false;
    }
    void ringsWithinTwoSeconds()
    {
        QFETCH(QTime, alarmAt);
        QFETCH(QString, now);
        QFETCH(bool, near);
        AlarmClock alarm;
        alarm.setTime(alarmAt);
        const QDateTime when(QDate(2026, 12, 13), QTime::fromString(now, "hh:mm:ss.zzz"));
        // Checked before arming, so every row also shows that a disarmed alarm is never near.
        QVERIFY(!alarm.ringsWithin(when, 2)); // disarmed
        alarm.setArmed(true);
        QCOMPARE(alarm.ringsWithin(when, 2), near);
    }

    void alarmFieldsNameATimeOfDay_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QTime>("expected");
        QTest::newRow("no leading zeros") << QStringList{"7", "5", "0"} << QTime(7, 5, 0);
        QTest::newRow("as the fields start") << QStringList{"00", "00", "00"} << QTime(0, 0, 0);
        QTest::newRow("last second of the day") << QStringList{"23", "59", "59"} << QTime(23, 59, 59);
        QTest::newRow("hour 24") << QStringList{"24", "00", "00"} << QTime();
        QTest::newRow("minute 60") << QStringList{"12", "60", "00"} << QTime();
        QTest::newRow("empty field") << QStringList{"12", "", "00"} << QTime();
        // Text that a plain number conversion would accept, such as a sign or a third digit, is
        // still rejected.
        QTest::newRow("set by code: a sign") << QStringList{"+7", "5", "0"} << QTime();
        QTest::newRow("set by code: three digits") << QStringList{"007", "5", "0"} << QTime();
    }
    void alarmFieldsNameATimeOfDay()
    {
        QFETCH(QStringList, fields);
        QFETCH(QTime, expected);
        FakePlatform fake;
        TimeEntry entry(fake.context());
        // Fields 3, 4 and 5 take hour, minute and second in that order, as the expected times
        // show.
        for (int unit = 0; unit < 3; ++unit)
            entry.setText(3 + unit, fields[unit]);
        QCOMPARE(entry.alarmTime(), expected);
    }
};

QTEST_GUILESS_MAIN(TestAlarmClock)
#include "tst_alarmclock.moc"
