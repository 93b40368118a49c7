#include "platform/Volumes.h"

#include <future>
#include <memory>
#include <mutex>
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

} // namespace

VolumeSpace queryWithin(const Volumes& volumes, const QString& mountPoint, std::chrono::milliseconds limit)
{
    const QueryKey key{&volumes, mountPoint};
    if (!markBusy(key))
        return {};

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
        return {};
    }

    if (future.wait_for(limit) != std::future_status::ready)
        return {};
    return future.get();
}
