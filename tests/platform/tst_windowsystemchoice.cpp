/*
 * Tests which platform plugin list WindowSystemChoice::choose returns from four inputs: a
 * requested platform, the session type, the Wayland display and the X display. The rows expect
 * "xcb;wayland" only when the session looks like Wayland (by session type in either case, or by a
 * Wayland display), an X display is present, and no non-blank platform was asked for. Every other
 * row expects an empty result.
 */
#include "platform/WindowSystemChoice.h"

#include <QTest>

class TestWindowSystemChoice : public QObject
{
    Q_OBJECT

private slots:
    void choice_data()
    {
        QTest::addColumn<QByteArray>("qpaPlatform");
        QTest::addColumn<QByteArray>("sessionType");
        QTest::addColumn<QByteArray>("waylandDisplay");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("chosen");
        // Empty input fields and an empty chosen value all use this one empty array.
        const QByteArray none;
        // xcb comes first in the list, with wayland after it.
        const QByteArray x11 = "xcb;wayland";
        QTest::newRow("Wayland session with XWayland")
            << none << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray(":0") << x11;
        QTest::newRow("Wayland display only, with XWayland")
            << none << none << QByteArray("wayland-0") << QByteArray(":1") << x11;
        QTest::newRow("session type only, with XWayland")
            << none << QByteArray("Wayland") << none << QByteArray(":0") << x11;
        // Without an X display the X plugin cannot start, so nothing is chosen.
        QTest::newRow("Wayland without XWayland")
            << none << QByteArray("wayland") << QByteArray("wayland-0") << none << none;
        QTest::newRow("X11 session") << none << QByteArray("x11") << none << QByteArray(":0") << none;
        QTest::newRow("no session at all") << none << none << none << none << none;
        QTest::newRow("user chose Wayland")
            << QByteArray("wayland") << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray(":0") << none;
        QTest::newRow("user chose offscreen")
            << QByteArray("offscreen") << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray(":0") << none;
        // A platform request of only whitespace counts as no request.
        QTest::newRow("blank choice is no choice")
            << QByteArray(" ") << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray(":0") << x11;
        QTest::newRow("tty session") << none << QByteArray("tty") << none << none << none;
    }
    void choice()
    {
        QFETCH(QByteArray, qpaPlatform);
        QFETCH(QByteArray, sessionType);
        QFETCH(QByteArray, waylandDisplay);
        QFETCH(QByteArray, display);
        // The inputs are passed in column order, and QTEST compares the result with this row's
        // "chosen" column.
        QTEST(WindowSystemChoice::choose({qpaPlatform, sessionType, waylandDisplay, display}), "chosen");
    }
};

QTEST_GUILESS_MAIN(TestWindowSystemChoice)
#include "tst_windowsystemchoice.moc"
