// bench_ticker [seconds]: runs the clock's one-second ticker for the given time (600 s unless
// told) against the real wall clock, with a plain repeating 1000 ms timer beside it, and prints
// for each: wall-clock seconds with no tick, seconds with two or more ticks, and how late the ticks
// came after the second boundary (median, 99th percentile, max). The clock is only read.
#include "clock/SecondTicker.h"
#include "platform/QtTimers.h"
#include "platform/linux/LinuxSystemClock.h"

#include <QCoreApplication>
#include <QMap>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

struct Record
{
    QList<qint64> ticksMs;

    void add(const QDateTime& now) { ticksMs << now.toMSecsSinceEpoch(); }

    void print(const char* name, qint64 firstSecond, qint64 lastSecond) const
    {
        QMap<qint64, int> perSecond;
        QList<int> lateness;
        for (qint64 ms : ticksMs) {
            const qint64 s = ms / 1000;
            if (s < firstSecond || s > lastSecond)
                continue;
            ++perSecond[s];
            lateness << int(ms % 1000);
        }
        int missed = 0, doubled = 0;
        for (qint64 s = firstSecond; s <= lastSecond; ++s) {
            const int n = perSecond.value(s);
            missed += n == 0;
            doubled += n >= 2;
        }
        std::sort(lateness.begin(), lateness.end());
        const auto pick = [&](double q) { return lateness.isEmpty() ? -1 : lateness[int(q * (lateness.size() - 1))]; };
        std::printf(
            "%-22s seconds %lld  ticks %lld  no tick %d  two or more %d  lateness ms: median %d  p99 %d  max %d\n",
            name, lastSecond - firstSecond + 1, static_cast<long long>(lateness.size()), missed, doubled, pick(0.5),
            pick(0.99), pick(1.0));
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(3, QByteArray(argv[1]).toInt()) : 600;

    LinuxSystemClock clock;
    Record ticker, plain;

    QtTimers timers;
    SecondTicker timer1(&clock, timers);
    QObject::connect(&timer1, &SecondTicker::tick, [&](const QDateTime& now) { ticker.add(now); });

    QTimer plainTimer;
    plainTimer.setInterval(1000);
    QObject::connect(&plainTimer, &QTimer::timeout, [&] { plain.add(clock.now()); });
    plainTimer.start();

    const qint64 startSecond = clock.now().toSecsSinceEpoch();
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    const qint64 endSecond = clock.now().toSecsSinceEpoch();

    // Whole seconds only, from the first one either timer can reach to the last complete one.
    const qint64 first = startSecond + 2, last = endSecond - 1;
    ticker.print("SecondTicker", first, last);
    plain.print("plain 1000 ms QTimer", first, last);
    return 0;
}
