// Pictures of a window on an X display, for the tests that compare the installed program with
// the built one:
//   window_shot grab WINDOW_ID FILE.png   the window's pixels as the X server holds them
//   window_shot diff A.png B.png          the share of pixels that differ, from 0 to 1
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args[1] == QStringLiteral("grab")) {
        bool ok = false;
        const WId id = args[2].toULongLong(&ok, 0);
        const QPixmap shot = ok ? QGuiApplication::primaryScreen()->grabWindow(id) : QPixmap();
        if (shot.isNull() || !shot.save(args[3])) {
            std::fprintf(stderr, "window_shot: could not grab window %s\n", qPrintable(args[2]));
            return 1;
        }
        return 0;
    }
    if (args.size() == 4 && args[1] == QStringLiteral("diff")) {
        const QImage a = QImage(args[2]).convertToFormat(QImage::Format_RGB32);
        const QImage b = QImage(args[3]).convertToFormat(QImage::Format_RGB32);
        if (a.isNull() || b.isNull() || a.size() != b.size()) {
            std::fprintf(stderr, "window_shot: %s and %s are not pictures of one size\n", qPrintable(args[2]),
                         qPrintable(args[3]));
            return 1;
        }
        qint64 differ = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                differ += a.pixel(x, y) != b.pixel(x, y);
        std::printf("%.5f\n", double(differ) / (qint64(a.width()) * a.height()));
        return 0;
    }
    std::fprintf(stderr, "usage: window_shot grab WINDOW_ID FILE.png | window_shot diff A.png B.png\n");
    return 2;
}
