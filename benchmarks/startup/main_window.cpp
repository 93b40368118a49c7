// Builds and shows the real main window with the real platform as the program starts it (the
// About window over it), and either ends as soon as the main window is painted (start-up) or
// keeps running for the given number of seconds and prints the processor time used (idle cost
// of the clock and the other timers; --idle: main window alone, --idle-about: About open).
#include "FirstPaint.h"

#include "app/frmTime1.h"
#include "platform/ScreenMetrics.h"
#include "platform/linux/LinuxPlatform.h"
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
            FirstPaint::quitSoon(); // start-up only, no tear-down
        return false;
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QtTranslations::install(QLocale());
    ClassicStyle::install();
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    const int idleSeconds = argc > 2 && mode.startsWith("--idle") ? QByteArray(argv[2]).toInt() : 0;

    LinuxPlatform platform;
    Twips::setPerPixel(platform.context().screen->twipsPerPixelX());
    frmTime1 window(platform.context());
    QuitOnPaint quitOnPaint;
    if (idleSeconds <= 0) {
        // As the program starts: the main window, then the About window over it.
        window.centralWidget()->installEventFilter(&quitOnPaint);
        window.startUp();
        return QApplication::exec();
    }

    QTimer::singleShot(1000, [&] {
        const double start = cpuSeconds();
        QTimer::singleShot(idleSeconds * 1000, [&, start] {
            const double used = cpuSeconds() - start;
            std::printf("idle %d s%s: %.3f s of processor time, %.3f %% of one core\n", idleSeconds,
                        mode == "--idle-about" ? " with the About window" : "", used, 100.0 * used / idleSeconds);
            std::fflush(stdout);
            std::_Exit(0); // the About window may still be open in its own loop
        });
    });
    // --idle: the main window alone, showing the clock; --idle-about: with the About window open.
    if (mode == "--idle-about")
        window.startUp();
    else
        window.show();
    return QApplication::exec();
}
