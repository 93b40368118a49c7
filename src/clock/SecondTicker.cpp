#include "clock/SecondTicker.h"

#include "platform/SystemClock.h"
#include "platform/Timers.h"

#include <algorithm>

namespace {
constexpr qint64 Interval = 1000;

qint64 secondOf(qint64 ms)
{
    return ms >= 0 ? ms / Interval : (ms - (Interval - 1)) / Interval;
}
} // namespace

SecondTicker::SecondTicker(SystemClock* clock, Timers& timers, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_timer(timers.timer(this, Qt::PreciseTimer))
{
    setObjectName(QStringLiteral("Timer1"));
    connect(m_timer, &Timer::timeout, this, &SecondTicker::fire);
    setEnabled(true);
}

void SecondTicker::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (!enabled) {
        m_timer->stop();
        return;
    }
    const qint64 nowMs = m_clock->now().toMSecsSinceEpoch();
    armFor((secondOf(nowMs + Interval - 1) + 1) * Interval, nowMs);
}

void SecondTicker::fire()
{
    m_timer->stop(); // already stopped when it fired; armed again below or by the handler
    const QDateTime now = m_clock->now();
    const qint64 nowMs = now.toMSecsSinceEpoch();
    // Woken a little before the boundary aimed at: wait for it rather than tick the old second.
    // (A clock set back by more than a second is not waited for: its time is ticked at once.)
    if (nowMs < m_dueMs && m_dueMs - nowMs < Interval) {
        armFor(m_dueMs, nowMs);
        return;
    }
    const qint64 second = secondOf(nowMs);
    if (second != m_lastSecond) {
        m_lastSecond = second;
        emit tick(now);
    }
    // The handler may have disabled the timer, or disabled and enabled it again (which armed it).
    if (!m_enabled || m_timer->isActive())
        return;
    const qint64 afterMs = m_clock->now().toMSecsSinceEpoch();
    armFor((secondOf(afterMs) + 1) * Interval, afterMs);
}

void SecondTicker::armFor(qint64 dueMs, qint64 nowMs)
{
    m_dueMs = dueMs;
    m_timer->start(static_cast<int>(std::max<qint64>(0, dueMs - nowMs) + MarginMs));
}
