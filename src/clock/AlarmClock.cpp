#include "clock/AlarmClock.h"

#include <utility>

bool AlarmClock::tick(const QDateTime& now)
{
    const QDateTime previous = std::exchange(m_previousTick, now);
    if (!m_armed || !m_time.isValid() || !now.isValid())
        return false;
    // The latest moment at or before `now` that shows the alarm time.
    QDateTime due = now;
    due.setTime(m_time);
    if (due > now)
        due = due.addDays(-1);
    if (!due.isValid())
        return false;
    const qint64 late = due.secsTo(now);
    const bool cameSincePrevious = previous.isValid() ? due > previous : late == 0;
    return cameSincePrevious && late <= LateLimit;
}

bool AlarmClock::ringsWithin(const QDateTime& now, int seconds) const
{
    if (!m_armed || !m_time.isValid() || !now.isValid())
        return false;
    // The first moment after `now` that shows the alarm time.
    QDateTime next = now;
    next.setTime(m_time);
    if (next <= now)
        next = next.addDays(1);
    const qint64 ahead = now.msecsTo(next);
    return next.isValid() && ahead > 0 && ahead <= qint64(seconds) * 1000;
}
