/*
 * Tests the about window: its fixed size given in twips, a title bar with no close, system menu,
 * minimize or maximize buttons, its refusal to close except through the CmdChiudi button, and a
 * timer that cycles the main picture through three images. Controls are found by object name with
 * control<T>.
 */
#include "Controls.h"
#include "FakePlatform.h"

#include "app/frmAbout.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

class TestAbout : public QObject
{
    Q_OBJECT

    FakePlatform m_platform;

private slots:
    // At 15 twips per pixel, the expected 5856 by 4500 twips come to about 390 by 300 pixels.
    void initTestCase() { Twips::setPerPixel(15); }

    void isAFixedWindowWithoutCloseBox()
    {
        frmAbout about(m_platform.context());
        QCOMPARE(about.objectName(), QString("frmAbout"));
        QCOMPARE(about.windowTitle(), QString("About "));
        QCOMPARE(about.minimumSize(), Twips::rect(0, 0, 5856, 4500).size());
        QCOMPARE(about.maximumSize(), about.minimumSize());
        const Qt::WindowFlags flags = about.windowFlags();
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        for (Qt::WindowType hint : {Qt::WindowCloseButtonHint, Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
                                    Qt::WindowMaximizeButtonHint})
            QVERIFY(!flags.testFlag(hint));
    }

    void closesOnlyWithChiudi()
    {
        frmAbout window(m_platform.context());
        window.show();
        // A close request returns false, and the close event is left unaccepted. Escape, which
        // rejects a QDialog by default, must leave it visible as well.
        QVERIFY(!window.close()); // the title bar's close request
        QCloseEvent closing;
        QApplication::sendEvent(&window, &closing);
        QVERIFY(!closing.isAccepted());
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(window.isVisible());

        QTest::mouseClick(control<QPushButton>(&window, "CmdChiudi"), Qt::LeftButton);
        QVERIFY(!window.isVisible());
        // Only the button hides the window, and it does so with an Accepted result.
        QCOMPARE(window.result(), int(QDialog::Accepted));
    }

    // Each tick of its timer shows the next of the three pictures, whenever the tick comes.
    void animatesOneTwoThree()
    {
        frmAbout window(m_platform.context());
        auto* timer = control<QTimer>(&window, "TimerAvvio");
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 650);
        auto picture = [&](int frame) {
            return control<QLabel>(&window, QString("Image%1").arg(frame))->pixmap().toImage();
        };
        // The window shows frame n when the current frame is n, label Image n is hidden and Main
        // shows Image n's picture.
        auto shows = [&](int frame) {
            return window.currentFrame() == frame && control<QLabel>(&window, QString("Image%1").arg(frame))->isHidden()
                   && control<QLabel>(&window, "Main")->pixmap().toImage() == picture(frame);
        };
        // The three pictures must differ, or shows could pass while the wrong frame is displayed.
        QVERIFY(picture(1) != picture(2) && picture(2) != picture(3) && picture(3) != picture(1));

        window.show();
        QVERIFY(timer->isActive());
        QVERIFY(shows(1));
        QSignalSpy ticks(timer, &QTimer::timeout);
        // After frame 3 the sequence wraps back to 1. Each wait allows far more than the 650 ms
        // interval, so the check does not depend on exact timing.
        for (int frame : {2, 3, 1, 2}) {
            QVERIFY(ticks.wait(30000));
            QVERIFY2(shows(frame), qPrintable(QString("frame %1").arg(frame)));
        }

        // Closed and shown again, it starts over from the first picture.
        QTest::mouseClick(control<QPushButton>(&window, "CmdChiudi"), Qt::LeftButton);
        // Closing stops the timer, and showing the window again starts over at frame 1.
        QVERIFY(!timer->isActive());
        window.show();
        QVERIFY(shows(1));
    }
};

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
