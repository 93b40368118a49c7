#include "platform/Volumes.h"

#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>

namespace {

using QueryKey = std::pair<const Volumes*, QString>;

// The queries whose worker has not come back yet. Shared with the workers, so that one coming
// back after the program's statics are gone, at exit, still finds it.
struct BusyQueries
{
    std::mutex mutex;
    std::set<QueryKey> keys;

    bool markBusy(const QueryKey& key)
    {
        std::lock_guard lock(mutex);
        return keys.insert(key).second;
    }
    void markDone(const QueryKey& key)
    {
        std::lock_guard lock(mutex);
        keys.erase(key);
    }
};

const std::shared_ptr<BusyQueries>& busyQueries()
{
    static const auto busy = std::make_shared<BusyQueries>();
    return busy;
}

// Starts the query on a worker; nothing when the same query is still stuck or no thread starts.
std::optional<std::future<VolumeSpace>> start(const Volumes& volumes, const QString& mountPoint)
{
    // The key only tells queries apart: the worker never reaches `volumes` through it.
    const QueryKey key{&volumes, mountPoint};
    std::shared_ptr<BusyQueries> busy = busyQueries();
    if (!busy->markBusy(key))
        return std::nullopt;

    auto answer = std::make_shared<std::promise<VolumeSpace>>();
    std::future<VolumeSpace> future = answer->get_future();
    try {
        std::function<VolumeSpace()> task = volumes.queryTask(mountPoint);
        // Detached: a hung network mount may keep the worker in the kernel for good, and
        // nobody must wait for it, not even at exit. It holds only what it shares ownership
        // of (the task, the answer, the busy list), so nothing it touches goes before it.
        std::thread([answer, busy, key, task = std::move(task)] {
            VolumeSpace space;
            try {
                space = task();
            } catch (...) {
            }
            busy->markDone(key);
            answer->set_value(space);
        }).detach();
    } catch (...) { // no thread (std::system_error), or no memory for the task
        busy->markDone(key);
        return std::nullopt;
    }
    return future;
}

VolumeSpace collect(std::optional<std::future<VolumeSpace>>& future, std::chrono::steady_clock::time_point deadline)
{
    if (!future || future->wait_until(deadline) != std::future_status::ready)
        return {};
    return future->get();
}

} // namespace

VolumeSpace queryWithin(const Volumes& volumes, const QString& mountPoint, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto future = start(volumes, mountPoint);
    return collect(future, deadline);
}

QList<VolumeSpace> queryAllWithin(const Volumes& volumes, const QList<QString>& mountPoints,
                                  std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::vector<std::optional<std::future<VolumeSpace>>> futures;
    for (const QString& mountPoint : mountPoints)
        futures.push_back(start(volumes, mountPoint));
    QList<VolumeSpace> spaces;
    for (auto& future : futures)
        spaces << collect(future, deadline);
    return spaces;
}
