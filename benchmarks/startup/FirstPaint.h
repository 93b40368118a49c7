#pragma once

// The end of a start-up measurement: right after the first paint, without tearing down. With
// PRAVENTO_BENCH_MAPS set, first prints how many shared objects the process has mapped (and
// with PRAVENTO_BENCH_MAPS=list, which).
#include <QByteArray>
#include <QFile>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace FirstPaint {

// With `list`, prints each one's path on standard error.
inline int sharedObjectsMapped(bool list = false)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    QSet<QByteArray> files;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QByteArray path = line.mid(slash);
        if (path.endsWith(".so") || path.contains(".so."))
            files.insert(path);
    }
    if (list)
        for (const QByteArray& path : std::as_const(files))
            std::fprintf(stderr, "%s\n", path.constData());
    return int(files.size());
}

inline void quitSoon()
{
    QTimer::singleShot(0, [] {
        if (qEnvironmentVariableIsSet("PRAVENTO_BENCH_MAPS"))
            std::printf("shared objects mapped: %d\n", sharedObjectsMapped(qgetenv("PRAVENTO_BENCH_MAPS") == "list"));
        std::fflush(stdout);
        std::_Exit(0);
    });
}

// A window that ends the program as soon as it is painted.
class Window : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override { quitSoon(); }
};

} // namespace FirstPaint
