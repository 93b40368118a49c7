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
