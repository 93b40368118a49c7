/*
 * Stands in for the system clock: now() returns a time that stands still until a test moves it
 * with advance(). Each set request is logged and returns the preset nextResult.
 */
#pragma once

#include "platform/SystemClock.h"

#include <QList>

// A clock that stands still until told to move; records every request to set it.
class FakeClock : public SystemClock
{
public:
    QDateTime current{QDate(2026, 12, 13), QTime(12, 0, 0)};
    ClockResult nextResult{true, {}};
    QList<QTime> timeRequests;
    QList<QDate> dateRequests;

    QDateTime now() const override { return current; }
    ClockResult setTimeOfDay(const QTime& time) override
    {
        timeRequests << time;
        // A failing result leaves current as it was.
        if (nextResult.ok)
            current.setTime(time);
        return nextResult;
    }
    ClockResult setDate(const QDate& date) override
    {
        dateRequests << date;
        if (nextResult.ok)
            current.setDate(date);
        return nextResult;
    }
    void advance(int seconds) { current = current.addSecs(seconds); }
};
