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

std::mutex busyMutex;
std::set<QueryKey> busyQueries; // queries whose worker has not come back yet

bool markBusy(const QueryKey& key)
{
    std::lock_guard lock(busyMutex);
    return busyQueries.insert(key).second;
}

void markDone(const QueryKey& key)
{
    std::lock_guard lock(busyMutex);
    busyQueries.erase(key);
}

// Starts the query on a worker; nothing when the same query is still stuck or no thread starts.
std::optional<std::future<VolumeSpace>> start(const Volumes& volumes, const QString& mountPoint)
{
    const QueryKey key{&volumes, mountPoint};
    if (!markBusy(key))
        return std::nullopt;

    auto answer = std::make_shared<std::promise<VolumeSpace>>();
    std::future<VolumeSpace> future = answer->get_future();
    try {
        // Detached: a hung network mount may keep the worker in the kernel for good, and
        // nobody must wait for it, not even at exit.
        std::thread([answer, key] {
            VolumeSpace space;
            try {
                space = key.first->query(key.second);
            } catch (...) {
            }
            markDone(key);
            answer->set_value(space);
        }).detach();
    } catch (const std::system_error&) {
        markDone(key);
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
