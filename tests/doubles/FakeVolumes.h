#pragma once

#include "platform/Volumes.h"

#include <QMap>

#include <condition_variable>
#include <mutex>

// Volumes with scripted space. hold() makes every query hang, like a network mount whose server
// is gone, until release(); the double waits for its hung queries before it goes away.
class FakeVolumes : public Volumes
{
  public:
    FakeVolumes()
    {
        spaces["/"] = {0x1b2c3d4e, 250'000'000'000ull, 100'000'000'000ull};
        spaces["/home"] = {-123456789, 4'000'000'000ull, 3'000'000'000ull};
        spaces["/media/chiavetta"] = {0x0a0b0c0d, 8'000'000'000ull, 7'500'000'000ull};
    }
    ~FakeVolumes() override
    {
        release();
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_running == 0; });
    }

    QList<QString> mountPoints() const override
    {
        std::lock_guard lock(m_mutex);
        return m_points.isEmpty() ? spaces.keys() : m_points;
    }

    VolumeSpace query(const QString& mountPoint) const override
    {
        std::unique_lock lock(m_mutex);
        ++m_running;
        m_asked << mountPoint;
        m_changed.wait(lock, [this] { return !m_holding; });
        --m_running;
        m_changed.notify_all();
        return spaces.value(mountPoint);
    }

    // Change these only while no query runs.
    QMap<QString, VolumeSpace> spaces;

    void setMountPoints(const QList<QString>& points)
    {
        std::lock_guard lock(m_mutex);
        m_points = points;
    }
    void hold()
    {
        std::lock_guard lock(m_mutex);
        m_holding = true;
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_holding = false;
        m_changed.notify_all();
    }
    QList<QString> asked() const
    {
        std::lock_guard lock(m_mutex);
        return m_asked;
    }
    int running() const
    {
        std::lock_guard lock(m_mutex);
        return m_running;
    }

  private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    mutable int m_running = 0;
    mutable QList<QString> m_asked;
    QList<QString> m_points; // empty: the keys of `spaces`, sorted
    bool m_holding = false;
};
