#include "platform/PixelMemory.h"

#include <sys/mman.h>

#include <cstdint>

namespace {

constexpr std::uintptr_t HugePage = 2 * 1024 * 1024;

std::size_t rounded(qsizetype bytes)
{
    return (std::size_t(bytes) + HugePage - 1) & ~(HugePage - 1);
}

} // namespace

namespace PixelMemory {

void* take(qsizetype bytes)
{
    if (bytes <= 0)
        return nullptr;
    // Mapped a huge page larger and trimmed to a huge page's boundary at both ends, so that the
    // whole of it can be given huge pages.
    const std::size_t length = rounded(bytes);
    void* mapped = ::mmap(nullptr, length + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + HugePage - 1) & ~(HugePage - 1);
    if (aligned > start)
        ::munmap(mapped, aligned - start);
    if (const std::uintptr_t tail = start + length + HugePage - (aligned + length))
        ::munmap(reinterpret_cast<void*>(aligned + length), tail);
    // Only advice: where the kernel has no huge pages to give, the small ones serve as before.
    ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void give(void* memory, qsizetype bytes)
{
    if (memory)
        ::munmap(memory, rounded(bytes));
}

void preferHugePages(const void* memory, qsizetype bytes)
{
    const auto start = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t first = (start + HugePage - 1) & ~(HugePage - 1);
    const std::uintptr_t end = (start + std::uintptr_t(qMax<qsizetype>(bytes, 0))) & ~(HugePage - 1);
    if (memory && end > first)
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

} // namespace PixelMemory
