#pragma once

#include <QDateTime>
#include <QObject>

#include <limits>

class SystemClock;
class Timer;
class Timers;

// The main window's one-second timer (Timer1). A plain 1000 ms timer drifts against the wall
// clock and now and then lets a whole second pass without a tick, and the alarm rings only on a
// tick whose second equals the alarm time. So each tick is aimed a few milliseconds past the next
// second boundary of the system clock: one tick per wall-clock second, none skipped while the
// thread is free, none doubled (a second already ticked is never ticked again).
//
// Enabling (also at creation) makes the first tick come at the first boundary at least a full
// interval later, as a timer started anew would. A handler that holds the thread (a sound played
// to its end) is followed by the next whole second after it returns.
class SecondTicker : public QObject
{
    Q_OBJECT

public:
    // How far past a second boundary a tick is aimed, so that the clock already reads the new second.
    static constexpr int MarginMs = 1;

    SecondTicker(SystemClock* clock, Timers& timers, QObject* parent = nullptr);

    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

signals:
    void tick(const QDateTime& now);

private:
    void fire();
    void armFor(qint64 dueMs, qint64 nowMs);

    SystemClock* m_clock;
    Timer* m_timer;
    bool m_enabled = false;
    qint64 m_dueMs = 0;                                       // the boundary the timer is aimed at
    qint64 m_lastSecond = std::numeric_limits<qint64>::min(); // the second last ticked
};
