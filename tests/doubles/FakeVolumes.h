#pragma once

#include "platform/Volumes.h"

#include <QMap>

#include <condition_variable>
#include <memory>
#include <mutex>

// Volumes with scripted space. hold() makes every query hang, like a network mount whose server
// is gone, until release(). What a query uses lives in a state the queries share: a hung query
// outlives the double, as one on a real hung mount outlives the real volumes.
class FakeVolumes : public Volumes
{
public:
    // What the double and its queries share. hold(), release() and running() work after the
    // double is gone, through state().
    struct State
    {
        QMap<QString, VolumeSpace> spaces;

        void hold()
        {
            std::lock_guard lock(mutex);
            holding = true;
        }
        void release()
        {
            std::lock_guard lock(mutex);
            holding = false;
            changed.notify_all();
        }
        int running() const
        {
            std::lock_guard lock(mutex);
            return runningCount;
        }

        mutable std::mutex mutex;
        std::condition_variable changed;
        int runningCount = 0;
        QList<QString> asked;
        QList<QString> points; // empty: the keys of `spaces`, sorted
        bool holding = false;
    };

private:
    const std::shared_ptr<State> m_state = std::make_shared<State>();

public:
    FakeVolumes()
    {
        spaces["/"] = {0x1b2c3d4e, 250'000'000'000ull, 100'000'000'000ull};
        spaces["/home"] = {-123456789, 4'000'000'000ull, 3'000'000'000ull};
        spaces["/media/chiavetta"] = {0x0a0b0c0d, 8'000'000'000ull, 7'500'000'000ull};
    }
    // A query still held goes on hanging until release() on the state.
    ~FakeVolumes() override = default;

    QList<QString> mountPoints() const override
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->points.isEmpty() ? spaces.keys() : m_state->points;
    }

    std::function<VolumeSpace()> queryTask(const QString& mountPoint) const override
    {
        return [state = m_state, mountPoint] {
            std::unique_lock lock(state->mutex);
            ++state->runningCount;
            state->asked << mountPoint;
            state->changed.wait(lock, [&] { return !state->holding; });
            --state->runningCount;
            state->changed.notify_all();
            return state->spaces.value(mountPoint);
        };
    }

    std::shared_ptr<State> state() const { return m_state; }

    // Change these only while no query runs.
    QMap<QString, VolumeSpace>& spaces = m_state->spaces;

    void setMountPoints(const QList<QString>& points)
    {
        std::lock_guard lock(m_state->mutex);
        m_state->points = points;
    }
    void hold() { m_state->hold(); }
    void release() { m_state->release(); }
    QList<QString> asked() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->asked;
    }
    int running() const { return m_state->running(); }
};
