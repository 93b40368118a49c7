#pragma once

#include "platform/Timers.h"

#include <QList>
#include <QPointer>

#include <algorithm>

// Timers on a time of the test's own: nothing times out until the test moves that time on, and
// then each timer at its moment, in order, without waiting.
class FakeTimers : public Timers
{
public:
    class FakeTimer : public Timer
    {
    public:
        FakeTimer(FakeTimers* owner, QObject* parent, Qt::TimerType type)
            : Timer(parent)
            , m_owner(owner)
            , m_type(type)
        {
        }
        void start(int ms) override
        {
            m_interval = ms;
            m_due = m_owner->m_now + std::max(ms, 0);
            m_order = ++m_owner->m_starts;
            m_active = true;
        }
        void stop() override { m_active = false; }
        bool isActive() const override { return m_active; }
        int interval() const override { return m_interval; }
        Qt::TimerType type() const { return m_type; }
        // The test's time at which it times out.
        qint64 due() const { return m_due; }

    private:
        friend class FakeTimers;
        FakeTimers* m_owner;
        Qt::TimerType m_type;
        int m_interval = 0;
        qint64 m_due = 0;
        quint64 m_order = 0;
        bool m_active = false;
    };

    Timer* timer(QObject* parent, Qt::TimerType type = Qt::CoarseTimer) override
    {
        auto* t = new FakeTimer(this, parent, type);
        m_timers.append(t);
        return t;
    }

    // Milliseconds since the double was made.
    qint64 now() const { return m_now; }

    // Moves the time on by `ms`, timing out on the way each timer that falls due, in the order
    // they fall due (also those started meanwhile by another's timeout).
    void advance(qint64 ms)
    {
        const qint64 end = m_now + ms;
        while (FakeTimer* t = next()) {
            if (t->m_due > end)
                break;
            fire(t);
        }
        m_now = end;
    }

    // Moves the time to the moment the first armed timer falls due and times it out; false when
    // no timer is armed.
    bool fireNext()
    {
        FakeTimer* t = next();
        if (!t)
            return false;
        fire(t);
        return true;
    }

    // Milliseconds until the first armed timer falls due; -1 when none is armed.
    qint64 untilNext() const
    {
        const FakeTimer* t = next();
        return t ? t->m_due - m_now : -1;
    }

    // Every timer made and not yet deleted, in the order they were made.
    QList<FakeTimer*> made() const
    {
        QList<FakeTimer*> all;
        for (const auto& t : m_timers)
            if (t)
                all.append(t);
        return all;
    }

    // The armed timers.
    QList<FakeTimer*> active() const
    {
        QList<FakeTimer*> armed;
        for (const auto& t : m_timers)
            if (t && t->m_active)
                armed.append(t);
        return armed;
    }

private:
    FakeTimer* next() const
    {
        FakeTimer* first = nullptr;
        for (const auto& t : m_timers)
            if (t && t->m_active
                && (!first || t->m_due < first->m_due || (t->m_due == first->m_due && t->m_order < first->m_order)))
                first = t;
        return first;
    }

    void fire(FakeTimer* t)
    {
        m_now = std::max(m_now, t->m_due);
        t->m_active = false;
        emit t->timeout();
    }

    QList<QPointer<FakeTimer>> m_timers;
    qint64 m_now = 0;
    quint64 m_starts = 0;
};
