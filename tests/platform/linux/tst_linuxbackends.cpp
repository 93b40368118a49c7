#include "platform/MMControl.h"
#include "platform/linux/LinuxDialogs.h"
#include "platform/linux/LinuxHelpViewer.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/MediaModule.h"
#include "platform/linux/X11Painting.h"

#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool multimediaMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6Multimedia");
}

} // namespace

class TestLinuxBackends : public QObject
{
    Q_OBJECT

private slots:
    // Qt reads the choice as the application starts: it is made then, the user's own kept, and
    // programs started later find the environment as it was.
    void x11PaintingChoiceLastsForTheStartOnly_data()
    {
        QTest::addColumn<bool>("userSet");
        QTest::addColumn<QByteArray>("userValue");
        QTest::newRow("not set") << false << QByteArray();
        QTest::newRow("the user's own") << true << QByteArray("0");
    }
    void x11PaintingChoiceLastsForTheStartOnly()
    {
        QFETCH(bool, userSet);
        QFETCH(QByteArray, userValue);
        const char* name = "QT_XCB_NO_MITSHM";
        if (userSet)
            qputenv(name, userValue);
        else
            qunsetenv(name);
        const X11Painting::Choice choice = X11Painting::before();
        QCOMPARE(choice.madeHere, !userSet);
        QVERIFY(qEnvironmentVariableIsSet(name));
        QCOMPARE(qgetenv(name), userSet ? userValue : QByteArray("1"));
        X11Painting::after(choice);
        QCOMPARE(qEnvironmentVariableIsSet(name), userSet);
        QCOMPARE(qgetenv(name), userValue);
        qunsetenv(name);
    }

    // The media framework stays out of the process until a sound or a video is first wanted;
    // then the engines come from their module.
    void mediaEnginesLoadOnFirstUse()
    {
        QVERIFY(!multimediaMapped());
        {
            LinuxPlatform platform({QStringLiteral(PV_MEDIA_MODULE_DIR)});
            MMControl device(platform.context().media);
            device.setCommand(QStringLiteral("Close"));
            QVERIFY(!multimediaMapped());

            MediaModule missing({QStringLiteral("/no/such/folder")});
            QVERIFY(!missing.createSound());
            QVERIFY(!missing.createVideo());
            QVERIFY(!missing.loaded());

            MediaModule module({QStringLiteral("/no/such/folder"), QStringLiteral(PV_MEDIA_MODULE_DIR)});
            QVERIFY(!module.loaded());
            std::unique_ptr<VideoEngine> video = module.createVideo();
            QVERIFY(module.loaded());
            QVERIFY(video && !video->isPlaying());
            QVERIFY(module.createSound());
            QVERIFY(multimediaMapped());
        }
    }

    void nativePath_data()
    {
        QTest::addColumn<QByteArray>("folder"); // made inside a temporary folder
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("twin"); // another name that reads the same, or none
        QTest::newRow("plain name") << QByteArray("cartella") << QByteArray("nota.txt") << QByteArray();
        QTest::newRow("no-break space") << QByteArray("cartella")
                                        << QByteArray("a\xc2\xa0"
                                                      "b.txt")
                                        << QByteArray();
        QTest::newRow("invalid UTF-8 name") << QByteArray("cartella") << QByteArray("caff\xe8.txt") << QByteArray();
        QTest::newRow("invalid UTF-8 folder") << QByteArray("vecchi\xe8") << QByteArray("nota.txt") << QByteArray();
        QTest::newRow("two names read alike")
            << QByteArray("cartella") << QByteArray("caff\xe8.txt") << QByteArray("caff\xe9.txt");
    }
    // A path shown as text leads back to the bytes of the file it stands for; a path
    // that could stand for two files leads nowhere.
    void nativePath()
    {
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, twin);
        QTemporaryDir dir;
        const QByteArray base = QFile::encodeName(dir.path()) + '/' + folder;
        QCOMPARE(::mkdir(base.constData(), 0755), 0);
        for (const QByteArray& n : {name, twin})
            if (!n.isEmpty())
                QVERIFY(::close(::open((base + '/' + n).constData(), O_WRONLY | O_CREAT, 0644)) == 0);
        const QByteArray native = LinuxDialogs::nativePathOf(QFile::decodeName(base + '/' + name));
        QCOMPARE(native, twin.isEmpty() ? base + '/' + name : QByteArray());
        for (const QByteArray& n : {name, twin})
            if (!n.isEmpty())
                ::unlink((base + '/' + n).constData());
        ::rmdir(base.constData()); // a name that is not text defeats the folder's own clean-up
    }

    void helpViewerLooksBesideTheProgramFirst()
    {
        QTemporaryDir first, second;
        QFile a(first.filePath("Pravent1.html")), b(second.filePath("Pravent1.html"));
        QVERIFY(b.open(QIODevice::WriteOnly));
        b.close();
        LinuxHelpViewer viewer({first.path(), second.path()});
        QCOMPARE(viewer.locate("Pravent1.hlp"), QFileInfo(b.fileName()).canonicalFilePath());
        QVERIFY(a.open(QIODevice::WriteOnly));
        a.close();
        QCOMPARE(viewer.locate("Pravent1.hlp"), QFileInfo(a.fileName()).canonicalFilePath());
        QCOMPARE(viewer.locate("Altro.hlp"), QString());
    }

    // The help window opens in the middle of the owner's screen with the owner's icon.
    void helpWindowCentredWithTheProgramsIcon()
    {
        QTemporaryDir dir;
        QFile page(dir.filePath("Pravent1.html"));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<html><body><h1>Sommario</h1></body></html>");
        page.close();
        QWidget owner;
        QPixmap picture(32, 32);
        picture.fill(Qt::red);
        owner.setWindowIcon(QIcon(picture));
        owner.show();
        LinuxHelpViewer viewer({dir.path()});
        viewer.showContents("Pravent1.hlp", &owner);
        QWidget* help = viewer.window();
        QVERIFY(help && help->isVisible());
        const QRect area = owner.screen()->availableGeometry();
        // Within the frame's width, unknown until the window is shown.
        QVERIFY2(
            std::abs(help->geometry().center().x() - area.center().x()) <= 8
                && std::abs(help->geometry().center().y() - area.center().y()) <= 8,
            qPrintable(
                QStringLiteral("%1,%2 in %3x%4").arg(help->x()).arg(help->y()).arg(area.width()).arg(area.height())));
        QCOMPARE(help->windowIcon().pixmap(32, 32).toImage().pixelColor(16, 16), QColor(Qt::red));
    }
};

QTEST_MAIN(TestLinuxBackends)
#include "tst_linuxbackends.moc"
