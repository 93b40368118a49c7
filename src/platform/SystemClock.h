#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// Outcome of a request to change the system clock. `reason` is an Italian sentence
// meant for the user when the system refused.
struct ClockResult
{
    bool ok = false;
    QString reason;
};

// The system's clock and calendar.
class SystemClock
{
public:
    virtual ~SystemClock() = default;

    // Present local date and time.
    virtual QDateTime now() const = 0;
    // Sets the time of day; the date is kept.
    virtual ClockResult setTimeOfDay(const QTime& time) = 0;
    // Sets the date; the time of day is kept.
    virtual ClockResult setDate(const QDate& date) = 0;
};
