// The program's pictures on a desktop of two screens of different scales (a laptop's screen at
// 100 % and a monitor at 200 % beside it): a picture is drawn for the screen its window is on,
// and drawn again when the window goes to the other screen.
#include "ui/Pictures.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <cstdio>

namespace {

// Two screens side by side: 800 x 600 at 96 dpi, then 800 x 600 at 192 dpi (200 %).
const char* const Screens = R"({"screens": [
    {"name": "laptop", "x": 0, "y": 0, "width": 800, "height": 600, "logicalDpi": 96, "logicalBaseDpi": 96},
    {"name": "monitor", "x": 800, "y": 0, "width": 800, "height": 600, "logicalDpi": 192, "logicalBaseDpi": 96}
]})";

QScreen* screenAt(double ratio)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (qFuzzyCompare(screen->devicePixelRatio(), ratio))
            return screen;
    return nullptr;
}

} // namespace

class TestPictures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(screenAt(1) && screenAt(2), "the offscreen platform did not make a screen at 100 % and one at 200 %");
    }

    // Shown on one screen, then moved to the other, and back: each time the picture holds as
    // many device pixels as its box on that screen.
    void drawnForTheScreenItIsOn_data()
    {
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("second");
        QTest::newRow("100 % then 200 %") << 1.0 << 2.0;
        QTest::newRow("200 % then 100 %") << 2.0 << 1.0;
    }
    void drawnForTheScreenItIsOn()
    {
        QFETCH(double, first);
        QFETCH(double, second);
        QWidget window;
        window.resize(200, 150);
        QLabel* picture = Pictures::image(&window, QStringLiteral("imgProva"), QStringLiteral(":/pictures/monitor.svg"),
                                          120, 120, 384, 384);
        auto drawnFor = [picture](double ratio) {
            const QPixmap pixmap = picture->pixmap();
            return !pixmap.isNull() && qFuzzyCompare(pixmap.devicePixelRatio(), ratio)
                   && pixmap.size() == (QSizeF(picture->size()) * ratio).toSize();
        };
        for (double ratio : {first, second, first}) {
            QScreen* screen = screenAt(ratio);
            if (!window.windowHandle())
                window.winId();
            window.windowHandle()->setScreen(screen);
            window.move(screen->geometry().topLeft() + QPoint(40, 40));
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTRY_VERIFY2(drawnFor(ratio), qPrintable(QStringLiteral("a picture of %1 x %2 at %3 on a screen at %4")
                                                         .arg(picture->pixmap().width())
                                                         .arg(picture->pixmap().height())
                                                         .arg(picture->pixmap().devicePixelRatio())
                                                         .arg(ratio)));
        }
    }
};

int main(int argc, char* argv[])
{
    // The offscreen platform takes its screens from a file named in its argument.
    QTemporaryDir folder;
    QFile config(folder.filePath(QStringLiteral("screens.json")));
    if (!folder.isValid() || !config.open(QIODevice::WriteOnly) || config.write(Screens) < 0) {
        std::fprintf(stderr, "could not write the screens' file\n");
        return 1;
    }
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
    qunsetenv("QT_SCALE_FACTOR");
    QApplication app(argc, argv);
    TestPictures test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_pictures.moc"
