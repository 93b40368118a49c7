// Where the windows land under a real window manager (openbox on a private Xvfb display, both
// started by this suite): centred by their outer frame, title bar included, the About window
// on the main window's outer corner, the media viewer in the same place for every picture.
#include "Controls.h"
#include "FakePlatform.h"
#include "XSession.h"

#include "app/frmTime1.h"
#include "cipher/frmPassword.h"
#include "cipher/frmView.h"
#include "media/RandomDots.h"
#include "media/frmMshow.h"
#include "platform/linux/LinuxScreenMetrics.h"
#include "ui/ClassicStyle.h"
#include "ui/PictureBox.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// The window manager has framed the window and Qt knows the frame.
bool framed(const QWidget* w)
{
    return w->isVisible() && w->frameGeometry().top() < w->geometry().top();
}

// Waits for the frame and for the window to settle where it is going.
QRect settledFrame(QWidget* w)
{
    if (!QTest::qWaitFor([w] { return framed(w); }, 10000))
        return w->frameGeometry(); // never framed: the comparisons that follow say so
    QRect last;
    for (int still = 0, i = 0; still < 4 && i < 100; ++i) {
        QTest::qWait(50);
        still = w->frameGeometry() == last ? still + 1 : 0;
        last = w->frameGeometry();
    }
    return w->frameGeometry();
}

// The top-left corner that centres an outer size on the screen, as the program rounds it.
QPoint centredCorner(QSize outer)
{
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    return {(screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2};
}

bool near(QPoint a, QPoint b)
{
    return (a - b).manhattanLength() <= 2;
}

QString text(QPoint p)
{
    return QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y());
}

// Runs xdotool with `arguments` on the suite's display; true when it did what was asked.
bool xdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    return tool.waitForFinished(20000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// A property of a window as the X server holds it, as xprop prints it.
QString xProperty(const QWidget* w, const char* name)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(w->winId()), QString::fromLatin1(name)});
    xprop.waitForFinished(10000);
    return QString::fromLocal8Bit(xprop.readAllStandardOutput());
}

} // namespace

class TestPlacement : public QObject
{
    Q_OBJECT

    FakePlatform m_fake;
    LinuxScreenMetrics m_screen;

    Platform context()
    {
        Platform p = m_fake.context();
        p.screen = &m_screen;          // the display's own size
        p.timers = &m_fake.realTimers; // the window manager frames the windows in its own time
        return p;
    }

    // Runs `whileOpen` on the next modal window once it is framed and settled, then closes it
    // with its button `closeWith` (or by close()).
    void onNextModal(std::function<void(QWidget*)> whileOpen, const char* closeWith = nullptr)
    {
        QTimer::singleShot(0, this, [this, whileOpen, closeWith] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !framed(modal)) {
                onNextModal(whileOpen, closeWith);
                return;
            }
            settledFrame(modal);
            whileOpen(modal);
            if (auto* button = closeWith ? modal->findChild<QPushButton*>(closeWith) : nullptr)
                button->click();
            else
                modal->close();
        });
    }

private slots:
    void initTestCase()
    {
        ClassicStyle::install();
        Twips::setPerPixel(m_screen.twipsPerPixelX());
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }

    // Start-up centres the main window by its frame and lays the About window on its outer corner.
    void mainWindowAndAbout()
    {
        frmTime1 window(context());
        QRect about;
        onNextModal([&](QWidget* modal) { about = modal->frameGeometry(); }, "CmdChiudi");
        window.startUp();
        const QRect main = settledFrame(&window);
        QVERIFY2(near(main.topLeft(), centredCorner(main.size())),
                 qPrintable(QStringLiteral("main window's frame at %1, centred would be %2")
                                .arg(text(main.topLeft()), text(centredCorner(main.size())))));
        QCOMPARE(about.topLeft(), main.topLeft());

        // Moved by the user, it stays there, and "About" follows it.
        window.move(main.topLeft() + QPoint(-60, 40));
        QTRY_COMPARE(window.frameGeometry().topLeft(), main.topLeft() + QPoint(-60, 40));
        QTest::qWait(300);
        QCOMPARE(window.frameGeometry().topLeft(), main.topLeft() + QPoint(-60, 40));
        onNextModal([&](QWidget* modal) { about = modal->frameGeometry(); }, "CmdChiudi");
        window.menuBar()->actions().first()->menu()->actions().at(2)->trigger();
        QCOMPARE(about.topLeft(), window.frameGeometry().topLeft());
    }

    // The About window asks for no button at all ("Chiudi" is its only way out) and the main window
    // for no maximise; openbox keeps close and minimise on every titled window by its own policy.
    // Its close then does nothing, and minimised (openbox takes the main window down with it) the
    // About window comes back with the main window as soon as the program is active again.
    void aboutUnderTheWindowManager_data()
    {
        // How the main window comes back: activated (a task bar's click), or mapped again (as some
        // pagers and task bars do, the window manager then restores that window alone).
        QTest::addColumn<QString>("back");
        QTest::newRow("activated") << QStringLiteral("windowactivate");
        QTest::newRow("mapped") << QStringLiteral("windowmap");
    }
    void aboutUnderTheWindowManager()
    {
        QFETCH(QString, back);
        frmTime1 window(context());
        QStringList faults;
        bool looked = false;
        onNextModal(
            [&](QWidget* about) {
                looked = true;
                if (xProperty(&window, "_NET_WM_ALLOWED_ACTIONS").contains(QStringLiteral("MAXIMIZE")))
                    faults << QStringLiteral("the main window can be maximised");
                if (xProperty(about, "_NET_WM_ALLOWED_ACTIONS").contains(QStringLiteral("MAXIMIZE")))
                    faults << QStringLiteral("the About window can be maximised");
                const QString id = QString::number(about->winId());
                // Closed from the window manager (Alt+F4 under openbox): still there.
                if (!xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id, QStringLiteral("key"),
                              QStringLiteral("alt+F4")}))
                    faults << QStringLiteral("xdotool could not press Alt+F4");
                QTest::qWait(500);
                if (!about->isVisible() || !QApplication::activeModalWidget())
                    faults << QStringLiteral("the window manager's close took the About window away");
                // Minimised from the window manager, then the main window activated again.
                if (!xdotool({QStringLiteral("windowminimize"), QStringLiteral("--sync"), id}))
                    faults << QStringLiteral("xdotool could not minimise the About window");
                if (!QTest::qWaitFor([about] { return about->isMinimized(); }, 10000))
                    faults << QStringLiteral("the About window never showed as minimised");
                QTest::qWait(300);
                if (!xdotool({back, QStringLiteral("--sync"), QString::number(window.winId())}))
                    faults << QStringLiteral("xdotool could not bring the main window back");
                if (!QTest::qWaitFor(
                        [&] {
                            return !window.isMinimized() && !about->isMinimized()
                                   && xProperty(about, "WM_STATE").contains(QStringLiteral("Normal"));
                        },
                        10000))
                    faults << QStringLiteral("the About window stayed minimised (main window %1)")
                                  .arg(window.isMinimized() ? QStringLiteral("minimised") : QStringLiteral("shown"));
            },
            "CmdChiudi");
        window.startUp();
        QVERIFY(looked);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    void passwordWindowCentred()
    {
        frmPassword password(context(), nullptr);
        password.show();
        const QRect frame = settledFrame(&password);
        QVERIFY2(near(frame.topLeft(), centredCorner(frame.size())),
                 qPrintable(text(frame.topLeft()) + " for " + text(centredCorner(frame.size()))));
    }

    void viewerCentred()
    {
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("testo.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("una riga\r\n");
        file.close();
        frmView view(context(), nullptr);
        view.open(QFile::encodeName(file.fileName()));
        view.show();
        const QRect frame = settledFrame(&view);
        QVERIFY2(near(frame.topLeft(), centredCorner(frame.size())),
                 qPrintable(text(frame.topLeft()) + " for " + text(centredCorner(frame.size()))));
    }

    // Picture after picture, the viewer's outer corner stays at a fifth of the screen.
    void mediaViewerStaysPut()
    {
        QTemporaryDir folder;
        QStringList pictures;
        for (const QString& name : {QStringLiteral("uno.bmp"), QStringLiteral("due.bmp")}) {
            QImage image(QSize(300, 200), QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            QVERIFY(image.save(folder.filePath(name), "BMP"));
            pictures << folder.filePath(name);
            m_fake.dialogs.fileAnswers.append({false, folder.filePath(name)});
        }
        PictureBox drawing;
        RandomDots dots;
        frmMshow viewer(context(), &drawing, dots);
        QList<QPoint> corners;
        connect(&viewer, &frmMshow::pictureShown, this, [&] {
            QTimer::singleShot(0, &viewer, [&] {
                corners << settledFrame(&viewer).topLeft();
                viewer.close();
            });
        });
        viewer.switchOnSelection();
        QTRY_COMPARE_WITH_TIMEOUT(corners.size(), 2, 30000);
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        const QPoint fifth(Twips::toPixels(double(qint64(screen.width() * Twips::perPixel()) / 5)),
                           Twips::toPixels(double(qint64(screen.height() * Twips::perPixel()) / 5)));
        QCOMPARE(corners.at(0), fifth);
        QCOMPARE(corners.at(1), fifth);
    }
};

int main(int argc, char* argv[])
{
    XSession session(QStringLiteral("1280x1024x24"), QStringLiteral("openbox"));
    if (!session.error().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(session.error()));
        return 1;
    }
    QApplication app(argc, argv);
    TestPlacement test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_placement.moc"
