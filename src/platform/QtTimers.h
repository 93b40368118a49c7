#pragma once

#include "platform/Timers.h"

// Timers on the event loop's own clock (QTimer).
class QtTimers : public Timers
{
public:
    Timer* timer(QObject* parent, Qt::TimerType type = Qt::CoarseTimer) override;
};
