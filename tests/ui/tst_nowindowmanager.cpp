// Windows on an X display with no window manager (Xvfb alone, started by this suite): no frame
// ever comes, and the program must not keep looking for one.
#include "FakeTimers.h"
#include "XSession.h"

#include "ui/WindowPlacement.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdio>

class TestNoWindowManager : public QObject
{
    Q_OBJECT

private slots:
    // The window stays where it was put, and the watch for its frame ends after a bounded number
    // of looks, most of them in the first seconds: it does not keep the program awake. The
    // watch's time is the test's own, moved on in small steps while the display's events are
    // handled in between.
    void placementWatchEnds()
    {
        FakeTimers timers;
        QWidget window;
        window.resize(120, 80);
        WindowPlacement::keepPlaced(&window, timers, [] { return QPoint(30, 40); });
        window.show();
        auto* watch = window.findChild<Timer*>("frameWatch");
        QVERIFY(watch && watch->isActive());
        QList<qint64> looks;
        connect(watch, &Timer::timeout, this, [&] { looks << timers.now(); });
        while (watch->isActive() && timers.now() < 600000) {
            QCoreApplication::processEvents();
            timers.advance(10);
        }
        QVERIFY(!watch->isActive());
        QVERIFY2(looks.size() > 10 && looks.size() <= 82, qPrintable(QString::number(looks.size())));
        QVERIFY2(looks.last() <= 10000, qPrintable(QString::number(looks.last())));
        const auto early = std::count_if(looks.begin(), looks.end(), [](qint64 at) { return at <= 2000; });
        QVERIFY2(early * 2 > looks.size(), qPrintable(QString::number(early)));
        QCOMPARE(window.frameGeometry().topLeft(), QPoint(30, 40));
    }
};

int main(int argc, char* argv[])
{
    XSession session(QStringLiteral("1280x1024x24"), QString());
    if (!session.error().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(session.error()));
        return 1;
    }
    QApplication app(argc, argv);
    TestNoWindowManager test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_nowindowmanager.moc"
