#pragma once

#include <QtGlobal>

#include <functional>

class QObject;

// Long work done from the event loop a slice at a time, so that the window stays alive and
// Annulla is heard: the loop never waits on it for more than about a slice.
namespace Slices {

// How long the work goes on at a stretch before the event loop runs.
constexpr qint64 SliceMs = 8;

// Calls `part` again and again until it returns true (done), letting the event loop run every
// SliceMs, then calls `done`. Each call of `part` should be short (a millisecond or less).
// Nothing more is called once `context` is destroyed.
void run(QObject* context, std::function<bool()> part, std::function<void()> done);

// body(0) ... body(n - 1) in slices as above, a few at a time, then `done`.
void forEach(QObject* context, qsizetype n, std::function<void(qsizetype)> body, std::function<void()> done);

} // namespace Slices
