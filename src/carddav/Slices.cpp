#include "carddav/Slices.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace Slices {

void run(QObject* context, std::function<bool()> part, std::function<void()> done)
{
    QElapsedTimer slice;
    slice.start();
    while (!part()) {
        if (slice.elapsed() >= SliceMs) {
            // The timer belongs to `context`: destroyed with it, it never fires.
            QTimer::singleShot(0, context, [context, part = std::move(part), done = std::move(done)]() mutable {
                run(context, std::move(part), std::move(done));
            });
            return;
        }
    }
    done();
}

void forEach(QObject* context, qsizetype n, std::function<void(qsizetype)> body, std::function<void()> done)
{
    // A few at a time between looks at the clock: reading it costs more than a light body.
    constexpr qsizetype Few = 32;
    auto next = std::make_shared<qsizetype>(0);
    run(
        context,
        [n, next, body = std::move(body)] {
            const qsizetype end = std::min(n, *next + Few);
            for (; *next < end; ++*next)
                body(*next);
            return *next >= n;
        },
        std::move(done));
}

} // namespace Slices
