#include "FakeClock.h"
#include "FakeTimers.h"

#include "clock/SecondTicker.h"
#include "platform/QtTimers.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

namespace {
QDateTime at(int h, int m, int s, int ms = 0)
{
    return QDateTime(QDate(2026, 12, 13), QTime(h, m, s, ms));
}

// Reads the real wall clock; never sets it.
class WallClock : public SystemClock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    ClockResult setTimeOfDay(const QTime&) override { return {false, {}}; }
    ClockResult setDate(const QDate&) override { return {false, {}}; }
};

// The ticker with a standing clock: each step puts the clock where the timer would wake and
// makes the timer time out, so the planning is seen without waiting.
struct Fixture
{
    FakeClock clock;
    FakeTimers timers;
    SecondTicker* ticker;
    QList<QDateTime> ticks;

    explicit Fixture(const QDateTime& start)
    {
        clock.current = start;
        ticker = new SecondTicker(&clock, timers);
        QObject::connect(ticker, &SecondTicker::tick, [this](const QDateTime& now) { ticks << now; });
    }
    ~Fixture() { delete ticker; }

    FakeTimers::FakeTimer* timer() const { return timers.made().value(0); }
    // Milliseconds until the armed timer is due, without the margin past the boundary.
    int armedFor() const { return timer()->interval() - SecondTicker::MarginMs; }
    void wakeAt(const QDateTime& when)
    {
        clock.current = when;
        QVERIFY(timers.fireNext());
    }
};
} // namespace

class TestSecondTicker : public QObject
{
    Q_OBJECT

private slots:
    void aimsPastEachBoundary()
    {
        Fixture f(at(12, 0, 0, 300));
        QCOMPARE(f.ticker->objectName(), QStringLiteral("Timer1"));
        QVERIFY(f.ticker->isEnabled());
        QVERIFY(f.timer()->isActive());
        QCOMPARE(f.timer()->type(), Qt::PreciseTimer);
        QCOMPARE(f.armedFor(), 1700); // the first boundary a full interval away

        f.wakeAt(at(12, 0, 2, 4));
        QCOMPARE(f.ticks, QList<QDateTime>{at(12, 0, 2, 4)});
        QCOMPARE(f.armedFor(), 996);

        f.wakeAt(at(12, 0, 3, 9));
        QCOMPARE(f.ticks.size(), 2);
        QCOMPARE(f.armedFor(), 991);
    }

    void neverTicksASecondTwice()
    {
        Fixture f(at(12, 0, 0));
        f.wakeAt(at(12, 0, 1, 5));
        // Woken early, just before the boundary aimed at: waits for it.
        f.wakeAt(at(12, 0, 1, 998));
        QCOMPARE(f.ticks.size(), 1);
        QCOMPARE(f.armedFor(), 2);
        // Woken twice in the same second.
        f.wakeAt(at(12, 0, 2, 4));
        f.wakeAt(at(12, 0, 2, 6));
        QCOMPARE(f.ticks, (QList<QDateTime>{at(12, 0, 1, 5), at(12, 0, 2, 4)}));
        QCOMPARE(f.armedFor(), 994);
    }

    // A handler that holds the thread (a sound played to its end) is followed by the next whole second.
    void blockingHandlerResumesAtTheNextSecond()
    {
        Fixture f(at(12, 0, 0));
        QObject::connect(f.ticker, &SecondTicker::tick, [&f] {
            if (f.ticks.size() == 1)
                f.clock.advance(3); // 12:00:04.004
        });
        f.wakeAt(at(12, 0, 1, 4));
        QCOMPARE(f.armedFor(), 996);
        f.wakeAt(at(12, 0, 5, 4));
        QCOMPARE(f.ticks.last(), at(12, 0, 5, 4));
    }

    void disableAndEnable()
    {
        Fixture f(at(12, 0, 0));
        f.ticker->setEnabled(false);
        QVERIFY(!f.ticker->isEnabled());
        QVERIFY(!f.timer()->isActive());
        f.clock.current = at(12, 0, 10, 200);
        f.ticker->setEnabled(true);
        QVERIFY(f.timer()->isActive());
        QCOMPARE(f.armedFor(), 1800); // 12:00:12, a full interval away at least
    }

    // The continuous alarm disables the timer inside its tick and enables it again when it ends.
    void enabledAgainWithinItsOwnTick()
    {
        Fixture f(at(12, 0, 0));
        QObject::connect(f.ticker, &SecondTicker::tick, [&f] {
            f.ticker->setEnabled(false);
            f.clock.current = at(12, 0, 30, 0);
            f.ticker->setEnabled(true);
            f.clock.current = at(12, 0, 30, 500);
        });
        f.wakeAt(at(12, 0, 1, 4));
        QCOMPARE(f.armedFor(), 1000); // aimed at 12:00:31 when enabled at 12:00:30, not re-aimed after
        QVERIFY(f.ticker->isEnabled());
    }

    void clockSetBackTicksAtOnce()
    {
        Fixture f(at(12, 0, 0));
        f.wakeAt(at(12, 0, 1, 4));
        f.wakeAt(at(11, 0, 0, 500)); // "Cambia" set the time an hour back meanwhile
        QCOMPARE(f.ticks.last(), at(11, 0, 0, 500));
        QCOMPARE(f.armedFor(), 500);
    }

    // With the real clock and timer: wall-clock seconds that only go forward, none doubled, and
    // after a handler that held the thread no burst of the seconds it missed. How late each
    // tick comes depends on the machine's load, so only the order is checked here; the exact
    // planning is checked above with the clock double.
    void realTicksNeverRepeatOrCatchUp()
    {
        WallClock clock;
        QtTimers timers;
        SecondTicker ticker(&clock, timers);
        QList<qint64> seconds;
        qint64 heldUntil = 0;
        connect(&ticker, &SecondTicker::tick, this, [&](const QDateTime& now) {
            seconds << now.toSecsSinceEpoch();
            if (seconds.size() == 2) {
                QThread::msleep(1300);
                heldUntil = QDateTime::currentSecsSinceEpoch();
            }
        });
        QTRY_VERIFY_WITH_TIMEOUT(seconds.size() >= 4, 60000);
        QVERIFY(seconds[1] > seconds[0]);
        QVERIFY(seconds[2] > heldUntil); // the held seconds are skipped, not replayed
        QVERIFY(seconds[3] > seconds[2]);
    }
};

QTEST_GUILESS_MAIN(TestSecondTicker)
#include "tst_secondticker.moc"
