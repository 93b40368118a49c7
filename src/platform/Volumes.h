#pragma once

#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>

// What a mounted volume tells about itself. Every value stays 0 when the volume cannot be read.
struct VolumeSpace
{
    std::int32_t serial = 0; // the volume's 32-bit serial number, 0 when it has none
    std::uint64_t totalBytes = 0;
    std::uint64_t freeBytes = 0; // what the user may still write

    bool operator==(const VolumeSpace&) const = default;
};

// The mounted volumes a user cares about, named by their mount points.
class Volumes
{
public:
    virtual ~Volumes() = default;

    virtual QList<QString> mountPoints() const = 0;
    // The question to one volume, as a task that owns all it needs and never refers back to this
    // object: it runs on a worker that may outlive this object, since a network mount that does
    // not answer keeps its worker in the kernel for good, even at exit.
    virtual std::function<VolumeSpace()> queryTask(const QString& mountPoint) const = 0;
    // Asks here and now: may block for as long as the volume takes to answer. Callers on the
    // interface thread go through queryWithin().
    VolumeSpace query(const QString& mountPoint) const { return queryTask(mountPoint)(); }
};

// How long the interface waits for a volume before showing it as unreadable.
inline constexpr std::chrono::milliseconds VolumeQueryLimit{2000};

// Asks the volume on a worker thread and waits at most `limit`; a volume that does not answer in
// time reads as all zeros. While an earlier query of the same volume is still stuck, answers zeros
// at once instead of piling up another stuck thread. `volumes` may go while a worker is stuck.
VolumeSpace queryWithin(const Volumes& volumes, const QString& mountPoint,
                        std::chrono::milliseconds limit = VolumeQueryLimit);
// The same for several volumes asked side by side: the whole wait stays within one `limit`.
QList<VolumeSpace> queryAllWithin(const Volumes& volumes, const QList<QString>& mountPoints,
                                  std::chrono::milliseconds limit = VolumeQueryLimit);
