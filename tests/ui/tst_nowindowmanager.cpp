// Windows on an X display with no window manager (Xvfb alone, started by this suite): no frame
// ever comes, and the program must not keep looking for one.
#include "XSession.h"

#include "ui/WindowPlacement.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdio>

class TestNoWindowManager : public QObject
{
    Q_OBJECT

private slots:
    // The window stays where it was put, and the watch for its frame ends after a bounded number
    // of looks, most of them in the first seconds: it does not keep the program awake.
    void placementWatchEnds()
    {
        QWidget window;
        window.resize(120, 80);
        WindowPlacement::keepPlaced(&window, [] { return QPoint(30, 40); });
        window.show();
        auto* watch = window.findChild<QTimer*>("frameWatch");
        QVERIFY(watch && watch->isActive());
        int looks = 0;
        connect(watch, &QTimer::timeout, this, [&] { ++looks; });
        QTRY_VERIFY_WITH_TIMEOUT(!watch->isActive(), 120000);
        QVERIFY2(looks > 10 && looks <= 82, qPrintable(QString::number(looks)));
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
