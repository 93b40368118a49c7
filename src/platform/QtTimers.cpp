/*
 * Puts the Timers interface on QTimer. Each timer is single-shot, so a caller restarts it for
 * every round. The inner QTimer's timeout is passed on as the Timer's own signal.
 */
#include "platform/QtTimers.h"

#include <QTimer>

namespace {
class QtTimer : public Timer
{
public:
    QtTimer(QObject* parent, Qt::TimerType type)
        : Timer(parent)
        , m_timer(this)
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(type);
        connect(&m_timer, &QTimer::timeout, this, &Timer::timeout);
    }

    void start(int ms) override { m_timer.start(ms); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    int interval() const override { return m_timer.interval(); }

private:
    QTimer m_timer;
};
} // namespace

Timer* QtTimers::timer(QObject* parent, Qt::TimerType type)
{
    return new QtTimer(parent, type);
}
