// Builds and shows the real main window with the real platform, and either ends as soon
// as it is painted (start-up time) or keeps running for the given number of seconds and prints
// the processor time used (idle cost of the clock and the other timers).
#include "app/frmTime1.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/ScreenMetrics.h"
#include "ui/ClassicStyle.h"
#include "ui/QtTranslations.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QEvent>
#include <QLocale>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class QuitOnPaint : public QObject
{
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, [] { std::_Exit(0); }); // start-up only, no tear-down
        return false;
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QtTranslations::install(QLocale());
    ClassicStyle::install();
    const int idleSeconds = argc > 2 && QByteArray(argv[1]) == "--idle" ? QByteArray(argv[2]).toInt() : 0;

    LinuxPlatform platform;
    Twips::setPerPixel(platform.context().screen->twipsPerPixelX());
    frmTime1 window(platform.context());
    QuitOnPaint quitOnPaint;
    if (idleSeconds <= 0) {
        window.centralWidget()->installEventFilter(&quitOnPaint);
        window.show();
        return QApplication::exec();
    }

    window.show();
    QTimer::singleShot(1000, [&] {
        const double start = cpuSeconds();
        QTimer::singleShot(idleSeconds * 1000, [&, start] {
            const double used = cpuSeconds() - start;
            std::printf("idle %d s: %.3f s of processor time, %.3f %% of one core\n", idleSeconds, used,
                        100.0 * used / idleSeconds);
            QApplication::quit();
        });
    });
    return QApplication::exec();
}
