#pragma once

#include <QtGlobal>

// Memory for a large picture's pixels: a mapping of its own, asked of the kernel in huge pages
// where it gives them. A picture of 48 MB in small pages takes some twelve thousand page faults
// as it is filled, most of the time its reading takes; in huge pages, a few dozen.
namespace PixelMemory {

// Pictures whose pixels take this many bytes or more are large: worth memory of their own.
constexpr qsizetype LargeFrom = 4LL * 1024 * 1024;

// At least `bytes` bytes, zero-filled and aligned for any pixel format; null when the memory
// cannot be had.
void* take(qsizetype bytes);
// Gives back what take() returned for the same `bytes`.
void give(void* memory, qsizetype bytes);
// Asks huge pages for the whole ones that `bytes` from `memory` hold, memory someone else took
// (a window's pixels) and that is not touched yet. Only advice: what the memory holds is kept.
void preferHugePages(const void* memory, qsizetype bytes);

} // namespace PixelMemory
