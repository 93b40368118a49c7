#pragma once

#include "platform/SystemClock.h"

// Sets the clock through systemd-timedated on the system bus (interactive, so that the
// desktop's polkit agent may ask for the administrator's password); where no such
// service answers, through clock_settime, which needs the privilege to set the clock.
class LinuxSystemClock : public SystemClock
{
public:
    QDateTime now() const override;
    ClockResult setTimeOfDay(const QTime& time) override;
    ClockResult setDate(const QDate& date) override;

    // Sets the clock to the given instant. Public for the tests of the bus path.
    ClockResult setInstant(const QDateTime& when);
};
