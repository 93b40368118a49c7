// The media viewer's figures; prints them, asserts nothing.
//
//   bench_media_viewer times [RUNS]    time from ApriMedia to the picture window painted, for a
//                                      4000 x 3000 bitmap and a typical metafile, against a
//                                      QLabel showing the same picture read by QImageReader
//   bench_media_viewer show bmp|wmf|label   shows one picture once (for /usr/bin/time's peak memory)
//   bench_media_viewer large viewer|full   a metafile of 80 bytes whose bounds make it 16000 x 2600
//                                      pixels: shown in the viewer (drawn at the size shown), or
//                                      drawn whole by the helper; time printed, peak memory from
//                                      /usr/bin/time (the helper's included: it is a waited child)
//   bench_media_viewer dots SECONDS [WAV]   processor time while the dots are drawn (and WAV plays)
//   bench_media_viewer sound SECONDS WAV    the same for WAV playing without the dots, to tell the
//                                           sound's own share
//   bench_media_viewer first picture bmp|wmf|FILE [MS]   the first use in a fresh process: "..."
//   bench_media_viewer first sound WAV [MS]              pressed, the file dialog left open MS ms (0
//                                      if not given), then the time from the file chosen to the
//                                      picture window painted or the sound heard at the sink monitor
//                                      of the sound server PRAVENTO_TEST_SINK (first-use.sh starts a
//                                      private one), the media module loaded on the way; then the
//                                      same a second time

#include "FakeDialogs.h"
#include "SinkListener.h"
#include "WmfWriter.h"

#include "media/MediaFrame.h"
#include "media/frmMshow.h"
#include "platform/MMControl.h"
#include "platform/ScreenMetrics.h"
#include "platform/linux/HelperMetafileRenderer.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/MediaModule.h"
#include "ui/ImageBox.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {

QString workDir()
{
    const QString dir = QDir::temp().filePath(QStringLiteral("pravento-bench-media"));
    QDir().mkpath(dir);
    return dir;
}

QString bigBitmap()
{
    const QString path = workDir() + QStringLiteral("/foto-4000x3000.bmp");
    if (!QFile::exists(path)) {
        QImage image(4000, 3000, QImage::Format_RGB888);
        QPainter p(&image);
        QLinearGradient g(0, 0, 4000, 3000);
        g.setColorAt(0, Qt::darkBlue);
        g.setColorAt(1, Qt::yellow);
        p.fillRect(image.rect(), g);
        p.end();
        image.save(path, "BMP");
    }
    return path;
}

// A drawing of 8 x 6 inches with a few hundred records: shapes, lines and text.
QString typicalMetafile()
{
    const QString path = workDir() + QStringLiteral("/disegno.wmf");
    if (!QFile::exists(path)) {
        WmfWriter w;
        w.placeable(QRect(0, 0, 11520, 8640), 1440);
        w.mapMode(8);
        w.windowOrg(0, 0);
        w.windowExt(11520, 8640);
        QRandomGenerator rng(7);
        const auto colour = [&] { return QColor(int(rng.bounded(256)), int(rng.bounded(256)), int(rng.bounded(256))); };
        const int background = w.brush(Qt::white);
        w.rectangle(QRect(0, 0, 11520, 8640));
        w.remove(background);
        w.transparentText();
        const int font = w.font(240, "Helvetica");
        for (int i = 0; i < 60; ++i) {
            const int pen = w.pen(colour(), int(rng.bounded(15, 60)));
            const int brush = w.brush(colour());
            const int x = int(rng.bounded(10000)), y = int(rng.bounded(7500));
            switch (i % 4) {
            case 0: w.rectangle(QRect(x, y, 1000, 700)); break;
            case 1: w.ellipse(QRect(x, y, 1200, 900)); break;
            case 2: w.polygon({{x, y}, {x + 900, y + 200}, {x + 400, y + 1000}}); break;
            default:
                w.moveTo(x, y);
                w.lineTo(x + 1400, y + 600);
                w.lineTo(x + 200, y + 1000);
            }
            w.textColour(colour());
            w.text(x, y + 300, "Pravento");
            w.remove(brush);
            w.remove(pen);
        }
        w.remove(font);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(w.bytes());
    }
    return path;
}

// Two rectangles in bounds of 16000 x 2600 pixels at 96 dots per inch.
QString largeMetafile()
{
    const QString path = workDir() + QStringLiteral("/grande.wmf");
    if (!QFile::exists(path)) {
        WmfWriter w;
        w.placeable(QRect(0, 0, 16000, 2600), 96);
        w.brush(Qt::red);
        w.rectangle(QRect(0, 0, 8000, 2600));
        w.brush(Qt::blue);
        w.rectangle(QRect(8000, 0, 8000, 2600));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(w.bytes());
    }
    return path;
}

// Calls `onPaint` once, when `widget` is first painted.
class FirstPaint : public QObject
{
public:
    FirstPaint(QWidget* widget, std::function<void()> onPaint)
        : m_onPaint(std::move(onPaint))
    {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_onPaint) {
            watched->removeEventFilter(this);
            // Measured once the paint has been handled.
            QTimer::singleShot(0, std::exchange(m_onPaint, nullptr));
        }
        return false;
    }

private:
    std::function<void()> m_onPaint;
};

struct Bench
{
    LinuxPlatform linux{{QStringLiteral(PV_MEDIA_MODULE_DIR)}};
    Platform platform = linux.context();
    HelperMetafileRenderer helper{QStringLiteral(PV_WMF_HELPER)};
    QWidget host;
    MediaFrame* frame = nullptr;

    Bench()
    {
        platform.metafiles = &helper;
        frame = new MediaFrame(platform, &host);
        frame->AvviaSelezioneMedia(); // makes the viewer; its dialog is never reached
        frame->viewerIfMade()->tmrOne()->stop();
    }

    // ApriMedia until the picture window has been painted, then closed (ms).
    double viewer(const QString& file)
    {
        frmMshow* v = frame->viewerIfMade();
        QElapsedTimer t;
        double ms = -1;
        auto shown = QObject::connect(v, &frmMshow::pictureShown, v, [&] {
            new FirstPaint(v->imgOne(), [&] {
                ms = t.nsecsElapsed() / 1e6;
                v->close();
            });
        });
        t.start();
        v->ApriMedia(file);
        QObject::disconnect(shown);
        v->tmrOne()->stop();
        return ms;
    }

    // Qt's image viewer way: QImageReader, then a QLabel showing the picture (ms).
    static double label(const QString& file)
    {
        QElapsedTimer t;
        t.start();
        QImageReader reader(file);
        const QImage image = reader.read();
        QLabel label;
        label.setPixmap(QPixmap::fromImage(image));
        label.resize(image.size());
        double ms = -1;
        QEventLoop loop;
        FirstPaint watch(&label, [&] {
            ms = t.nsecsElapsed() / 1e6;
            loop.quit();
        });
        label.show();
        loop.exec();
        return ms;
    }
};

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

double cpuSeconds()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// The file dialog as the user leaves it: open for a while (its own loop running meanwhile, as
// a modal dialog's does), then the file chosen. The time is measured from its closing.
class ChosenFile : public FakeDialogs
{
public:
    int openMs = 0;
    QElapsedTimer* closed = nullptr;

    OpenFileResult openFile(QWidget* parent, const OpenFileRequest& request) override
    {
        if (openMs > 0)
            QTest::qWait(openMs);
        closed->start();
        return FakeDialogs::openFile(parent, request);
    }
};

// The media viewer's first use: from the file chosen in the dialog ("..." pressed, the dialog
// open for `dialogMs`) to the picture painted or the sound heard, with nothing of the media
// stack loaded before it; then the same a second time (ms each, -1 when the picture was not
// shown or no sound was heard within five seconds).
int firstUse(bool sound, const QString& file, int dialogMs)
{
    LinuxPlatform linux{{QStringLiteral(PV_MEDIA_MODULE_DIR)}};
    Platform platform = linux.context();
    HelperMetafileRenderer helper{QStringLiteral(PV_WMF_HELPER)};
    platform.metafiles = &helper;
    QElapsedTimer t;
    ChosenFile dialogs;
    dialogs.openMs = dialogMs;
    dialogs.closed = &t;
    platform.dialogs = &dialogs;
    Twips::setPerPixel(platform.screen->twipsPerPixelX());
    std::unique_ptr<SinkListener> listener;
    if (sound) {
        listener = std::make_unique<SinkListener>(qEnvironmentVariable("PRAVENTO_TEST_SINK", QStringLiteral("null")));
        if (!listener->ok())
            return 1;
    }
    QWidget host;
    auto* frame = new MediaFrame(platform, &host);
    host.show();
    QTest::qWait(300); // the window painted and the listener reading

    const auto use = [&]() -> double {
        dialogs.fileAnswers = {OpenFileResult(false, file)};
        t.invalidate();
        double ms = -1;
        if (sound) {
            frame->AvviaSelezioneMedia();
            if (!QTest::qWaitFor([&] { return t.isValid(); }, 60000))
                return ms;
            const qint64 from = QDateTime::currentMSecsSinceEpoch() - t.elapsed();
            listener->listenFrom(from);
            if (QTest::qWaitFor([&] { return listener->onset() >= 0; }, 5000))
                ms = double(listener->onset() - from);
            frame->findChild<QPushButton*>(QStringLiteral("cmdStopMedia"))->click();
            QTest::qWait(300); // the tail played out before the next mark
            return ms;
        }
        QEventLoop loop;
        frame->AvviaSelezioneMedia(); // makes the viewer on first use; the selection comes next
        frmMshow* v = frame->viewerIfMade();
        auto shown = QObject::connect(v, &frmMshow::pictureShown, v, [&] {
            new FirstPaint(v->imgOne(), [&] {
                ms = t.nsecsElapsed() / 1e6;
                v->close();
                loop.quit();
            });
        });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        QObject::disconnect(shown);
        QTest::qWait(100); // the selection offered again, and cancelled
        return ms;
    };
    const bool loadedBefore = static_cast<MediaModule*>(platform.media)->loaded();
    const double first = use();
    const bool loadedAfter = static_cast<MediaModule*>(platform.media)->loaded();
    const double second = use();
    std::printf("%s %s, dialog open %d ms: first use %.1f ms, second %.1f ms (media module loaded before: %s, "
                "after: %s)\n",
                sound ? "sound" : "picture", qPrintable(QFileInfo(file).fileName()), dialogMs, first, second,
                loadedBefore ? "yes" : "no", loadedAfter ? "yes" : "no");
    return first < 0 || second < 0 ? 1 : 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1, QStringLiteral("times"));
    if (mode == QLatin1String("first")) {
        const bool sound = args.value(2) == QLatin1String("sound");
        QString file = args.value(3);
        if (file == QLatin1String("bmp"))
            file = bigBitmap();
        else if (file == QLatin1String("wmf"))
            file = typicalMetafile();
        return firstUse(sound, file, args.value(4, QStringLiteral("0")).toInt());
    }
    Bench bench;
    Twips::setPerPixel(bench.platform.screen->twipsPerPixelX());

    if (mode == QLatin1String("times")) {
        const int runs = args.value(2, QStringLiteral("10")).toInt();
        const QString bmp = bigBitmap(), wmf = typicalMetafile();
        // The metafile drawn once, saved as a bitmap of the same pixels for Qt's own path.
        const auto drawn = bench.helper.render(wmf, 1440 / bench.platform.screen->twipsPerPixelX(),
                                               1440 / bench.platform.screen->twipsPerPixelY());
        const QString wmfAsBmp = workDir() + QStringLiteral("/disegno-drawn.bmp");
        if (drawn)
            drawn->image.convertToFormat(QImage::Format_RGB888).save(wmfAsBmp, "BMP");
        QList<double> vb, lb, vw, lw, vwb;
        for (int i = 0; i < runs; ++i) { // alternated, so that both meet the same load
            vb << bench.viewer(bmp);
            lb << Bench::label(bmp);
            vw << bench.viewer(wmf);
            lw << Bench::label(wmfAsBmp);
            vwb << bench.viewer(wmfAsBmp);
        }
        std::printf("4000 x 3000 bitmap: viewer %.1f ms, QLabel %.1f ms, ratio %.2f (median of %d)\n", median(vb),
                    median(lb), median(vb) / median(lb), runs);
        std::printf("metafile %dx%d px: viewer %.1f ms, QLabel showing the drawn pixels as a bitmap %.1f ms, "
                    "ratio %.2f\n",
                    drawn ? drawn->image.width() : 0, drawn ? drawn->image.height() : 0, median(vw), median(lw),
                    median(vw) / median(lw));
        std::printf("  the same pixels as a bitmap in the viewer: %.1f ms (what the helper's drawing adds: %.1f ms)\n",
                    median(vwb), median(vw) - median(vwb));
        QList<double> helper;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            bench.helper.render(wmf, 96, 96);
            helper << t.nsecsElapsed() / 1e6;
        }
        std::printf("  the helper alone, started and read by the program: %.1f ms\n", median(helper));
        QList<double> only;
        for (int i = 0; i < runs; ++i)
            only << bench.viewer(wmf);
        std::printf("  the metafile in the viewer again, %d times in a row (not after the large bitmap): %.1f ms\n",
                    runs, median(only));
        return 0;
    }
    if (mode == QLatin1String("show")) {
        const QString what = args.value(2);
        if (what == QLatin1String("label"))
            std::printf("%.1f ms\n", Bench::label(bigBitmap()));
        else
            std::printf("%.1f ms\n", bench.viewer(what == QLatin1String("wmf") ? typicalMetafile() : bigBitmap()));
        return 0;
    }
    if (mode == QLatin1String("large")) {
        const QString wmf = largeMetafile();
        QElapsedTimer t;
        t.start();
        if (args.value(2) == QLatin1String("full")) {
            const auto drawn = bench.helper.render(wmf, 96, 96);
            std::printf("drawn whole: %dx%d px in %.1f ms\n", drawn ? drawn->image.width() : 0,
                        drawn ? drawn->image.height() : 0, t.nsecsElapsed() / 1e6);
        } else {
            const double ms = bench.viewer(wmf);
            const QSize shown = bench.frame->viewerIfMade()->visibleArea();
            std::printf("in the viewer, fitted within %dx%d px: %.1f ms to the painted window (%s)\n", shown.width(),
                        shown.height(), ms, ms < 0 ? "not shown" : "shown");
        }
        return 0;
    }
    if (mode == QLatin1String("dots") || mode == QLatin1String("sound")) {
        const bool dots = mode == QLatin1String("dots");
        const int seconds = args.value(2, QStringLiteral("10")).toInt();
        const QString wav = args.value(3);
        frmMshow* v = bench.frame->viewerIfMade();
        bench.host.show();
        if (!wav.isEmpty()) {
            v->mciOne()->setFileName(wav);
            v->mciOne()->setCommand(QStringLiteral("Open"));
            v->mciOne()->setCommand(QStringLiteral("Play"));
        }
        if (dots)
            v->tmrDisegnoCas()->start();
        const double cpu0 = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
        app.exec();
        const double cpu = cpuSeconds() - cpu0;
        std::printf("%s for %.1f s%s: %.3f s of processor time, %.2f %% of a core\n", dots ? "dots" : "no dots",
                    wall.elapsed() / 1000.0, wav.isEmpty() ? "" : " with a sound playing", cpu,
                    100 * cpu / (wall.elapsed() / 1000.0));
        return 0;
    }
    std::fprintf(
        stderr,
        "usage: bench_media_viewer times [RUNS] | show bmp|wmf|label | dots SECONDS [WAV] | sound SECONDS WAV\n");
    return 1;
}
