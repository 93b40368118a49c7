// Builds and shows the real main window with the real platform as the program starts it (the
// About window over it), and either ends as soon as the main window is painted (start-up) or
// keeps running for the given number of seconds and prints the processor time used (idle cost
// of the clock and the other timers; --idle: main window alone, --idle-about: About open).
// With PRAVENTO_BENCH_EVENTS set, the idle run also prints what woke the program up: the events
// Qt delivered (timers, paints, ...) by kind and whom, and the X events received, per second.
#include "FirstPaint.h"

#include "app/frmTime1.h"
#include "platform/ScreenMetrics.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/X11Painting.h"
#include "ui/ClassicStyle.h"
#include "ui/QtTranslations.h"
#include "ui/Twips.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEvent>
#include <QLocale>
#include <QMap>
#include <QMetaEnum>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <xcb/xcb.h>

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

// Counts the events delivered and the X events received while it is on.
class EventCount : public QObject, public QAbstractNativeEventFilter
{
public:
    bool on = false;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (on) {
            const char* kind = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
            QByteArray key = kind ? QByteArray(kind) : QByteArray::number(int(event->type()));
            key += " to " + QByteArray(watched->metaObject()->className());
            if (!watched->objectName().isEmpty())
                key += " " + watched->objectName().toUtf8();
            else if (watched->parent())
                key += " in " + QByteArray(watched->parent()->metaObject()->className()) + " "
                       + watched->parent()->objectName().toUtf8();
            if (const auto* timer = qobject_cast<QTimer*>(watched))
                key += " every " + QByteArray::number(timer->interval()) + " ms";
            ++m_events[key];
        }
        return false;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (on && type == "xcb_generic_event_t")
            ++m_x[static_cast<xcb_generic_event_t*>(message)->response_type & 0x7f];
        return false;
    }

    void print(int seconds) const
    {
        for (auto it = m_events.begin(); it != m_events.end(); ++it)
            std::printf("  %6.2f/s %s\n", double(it.value()) / seconds, it.key().constData());
        for (auto it = m_x.begin(); it != m_x.end(); ++it)
            std::printf("  %6.2f/s X event %d\n", double(it.value()) / seconds, it.key());
    }

private:
    QMap<QByteArray, int> m_events;
    QMap<int, int> m_x;
};

} // namespace

int main(int argc, char* argv[])
{
    const X11Painting::Choice painting = X11Painting::before(); // as the program starts
    QApplication app(argc, argv);
    X11Painting::after(painting);
    QtTranslations::install(QLocale());
    ClassicStyle::install();
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    const int idleSeconds = argc > 2 && mode.startsWith("--idle") ? QByteArray(argv[2]).toInt() : 0;

    LinuxPlatform platform;
    Twips::setPerPixel(platform.context().screen->twipsPerPixelX());
    // As the program builds it; at rest, whole from the start.
    frmTime1 window(platform.context(), nullptr,
                    idleSeconds > 0 ? frmTime1::Unseen::WithTheWindow : frmTime1::Unseen::AfterTheFirstPaint);
    QuitOnPaint quitOnPaint;
    if (idleSeconds <= 0) {
        // As the program starts: the main window, then the About window over it.
        window.centralWidget()->installEventFilter(&quitOnPaint);
        window.startUp();
        return QApplication::exec();
    }

    EventCount count;
    if (qEnvironmentVariableIsSet("PRAVENTO_BENCH_EVENTS")) {
        app.installEventFilter(&count);
        app.installNativeEventFilter(&count);
    }
    QTimer::singleShot(1000, [&] {
        const double start = cpuSeconds();
        count.on = true;
        QTimer::singleShot(idleSeconds * 1000, [&, start] {
            const double used = cpuSeconds() - start;
            count.on = false;
            std::printf("idle %d s%s: %.3f s of processor time, %.3f %% of one core\n", idleSeconds,
                        mode == "--idle-about" ? " with the About window" : "", used, 100.0 * used / idleSeconds);
            count.print(idleSeconds);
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
