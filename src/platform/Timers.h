#pragma once

#include <QObject>

// A timer that times out once, `interval` milliseconds after it was started. Windows and logic
// that wait on time take their timers from Timers, so that a test moves time on instead of
// sleeping.
class Timer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts it, or starts it again, to time out once `ms` from now.
    virtual void start(int ms) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    // The delay of the last start.
    virtual int interval() const = 0;

signals:
    void timeout();
};

// Where timers come from.
class Timers
{
public:
    virtual ~Timers() = default;

    // A stopped timer owned by `parent`. A precise one keeps to the millisecond; a coarse one
    // may be woken a little early or late with others, to save the machine's wake-ups.
    virtual Timer* timer(QObject* parent, Qt::TimerType type = Qt::CoarseTimer) = 0;
};
