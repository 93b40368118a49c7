/*
 * Widget tests of the system information and disk space frames, built on FakePlatform so that the
 * test sets every fact they show. Each test makes a fresh Window, which places both frames on one
 * tab widget and finds their controls by object name. The tests then click buttons or change the
 * drive list and compare label texts with the strings SysInfo produces. They check when things are
 * read: load-time captions stay until a refresh, rereads happen only on a button or a new drive
 * choice, a volume that does not answer shows zeros, and cmdSysInfo opens the overview window.
 */
#include "Controls.h"
#include "FakePlatform.h"

#include "sysinfo/DiskSpaceFrame.h"
#include "sysinfo/SysInfoFrame.h"
#include "sysinfo/SystemFacts.h"
#include "sysinfo/SystemInfoWindow.h"
#include "sysinfo/SystemReport.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <memory>

class TestSysInfoFrames : public QObject
{
    Q_OBJECT

    struct Window
    {
        // Declared before tab, so it is destroyed after it. Members go in reverse order, and the
        // frames, as children of tab, are deleted with it while the fake they were given is still
        // alive.
        FakePlatform fake;
        QWidget tab;
        SysInfoFrame* info = nullptr;
        DiskSpaceFrame* disk = nullptr;

        Window()
        {
            // The current directory's volume is the one the drive list starts on.
            fake.volumes.spaces[QDir::currentPath()] = {0x7fffffff, 3'000'000'000ull, 2'500'000'000ull};
            info = new SysInfoFrame(fake.context(), &tab);
            disk = new DiskSpaceFrame(fake.context(), &tab);
        }
        template <typename T> T* find(const char* name)
        {
            // A missing name stops the whole run with qFatal, rather than failing later on a null
            // pointer.
            T* found = control<T>(&tab, name);
            if (!found)
                qFatal("no control %s", name);
            return found;
        }
        QString text(const char* name) { return find<QLabel>(name)->text(); }
    };

private slots:
    // Set once, before any frame is built, so captions and sizes use 15 twips per pixel in every
    // test.
    void initTestCase() { Twips::setPerPixel(15); }

    void loadTimeCaptionsStayUntilRefresh()
    {
        Window w;
        // Construction lists the drives and selects the current directory's volume without reading
        // it: the captions are still the load-time ones and nothing was asked.
        QCOMPARE(w.find<QComboBox>("Drive1")->currentText(), QDir::currentPath());
        QCOMPARE(w.text("LblDiskSpace"), "Label1");
        QCOMPARE(w.text("LblWinVersion"), "Versione");
        QVERIFY(w.fake.volumes.asked().isEmpty());

        w.disk->refresh();
        w.info->refresh();
        QCOMPARE(
            w.text("LblDiskSpace"),
            "Numero di Serie:   2147483647\r\nSpazio Totale:   3000000000 bytes\r\nSpazio Libero:   2500000000 bytes");
        QCOMPARE(w.text("LblWinVersion"), "Linux v6.01-x86_64");
        QCOMPARE(w.text("lblRisoluzione"), "800 x 600");
        QCOMPARE(w.text("lblNumColori"), "65536");
        // The label is resized to its new text's size hint.
        QCOMPARE(w.find<QLabel>("LblDiskSpace")->size(), w.find<QLabel>("LblDiskSpace")->sizeHint());
    }

    void cmdAggiornaInfRereadsTheSystem()
    {
        Window w;
        // The fake's facts change before the click: 1920 * 15 twips divide back to 1920 pixels, 32
        // bits give 2^32 colours, and release 6.12.9 prints as v6.12.
        w.fake.screen.width = 1920 * 15;
        w.fake.screen.height = 1080 * 15;
        w.fake.screen.bits = 32;
        w.fake.os.identity = {"Linux", "6.12.9-amd64", "aarch64"};
        QTest::mouseClick(w.find<QPushButton>("cmdAggiornaInf"), Qt::LeftButton);
        QCOMPARE(w.text("LblWinVersion"), "Linux v6.12-aarch64");
        QCOMPARE(w.text("lblRisoluzione"), "1920 x 1080");
        QCOMPARE(w.text("lblNumColori"), "4294967296");
        QCOMPARE(w.find<QLabel>("lblNumColori")->size(), w.find<QLabel>("lblNumColori")->sizeHint());
    }

    void drivesAreReadWhenChosenAndOnRefresh()
    {
        Window w;
        auto* drives = w.find<QComboBox>("Drive1");
        // Choosing a drive reads it at once.
        drives->setCurrentIndex(drives->findText("/home"));
        QCOMPARE(w.text("LblDiskSpace"), SysInfo::diskText(w.fake.volumes.spaces["/home"]));

        // A file written to the volume: the space shown changes only when the button rereads it.
        w.fake.volumes.spaces["/home"].freeBytes = 2'999'000'000ull;
        QCOMPARE(
            w.text("LblDiskSpace"),
            "Numero di Serie:   -123456789\r\nSpazio Totale:   4000000000 bytes\r\nSpazio Libero:   3000000000 bytes");
        QTest::mouseClick(w.find<QPushButton>("cmdAggiornaDRV"), Qt::LeftButton);
        QCOMPARE(
            w.text("LblDiskSpace"),
            "Numero di Serie:   -123456789\r\nSpazio Totale:   4000000000 bytes\r\nSpazio Libero:   2999000000 bytes");
        // One read for the choice and one for the button, none for the change itself.
        QCOMPARE(w.fake.volumes.asked(), QList<QString>({"/home", "/home"}));
    }

    void hungVolumeShowsZeros()
    {
        Window w;
        w.disk->refresh();
        // Held after a first refresh, so the zeros below come from the button's read and not from
        // the load-time captions.
        w.fake.volumes.hold();
        QTest::mouseClick(w.find<QPushButton>("cmdAggiornaDRV"), Qt::LeftButton);
        QCOMPARE(w.text("LblDiskSpace"),
                 "Numero di Serie:   0\r\nSpazio Totale:   0 bytes\r\nSpazio Libero:   0 bytes");
        w.fake.volumes.release();
        // Waits for the held worker to end before w, and the fake it queries, are destroyed.
        QTRY_COMPARE_WITH_TIMEOUT(w.fake.volumes.running(), 0, 30000);
    }

    void dropDownListsNewVolumes()
    {
        Window w;
        auto* drives = w.find<QComboBox>("Drive1");
        const QString shown = drives->currentText();
        w.fake.volumes.spaces["/media/nuova"] = {1, 2, 1};
        // Opening the list rereads the mount points: the new one appears, the choice stays, and
        // nothing is read.
        drives->showPopup();
        QVERIFY(drives->findText("/media/nuova") >= 0);
        QCOMPARE(drives->currentText(), shown);
        drives->hidePopup();
        QCOMPARE(w.text("LblDiskSpace"), "Label1"); // nothing chosen yet, nothing read

        // The volume shown is unmounted: the list moves to another and shows it.
        w.fake.volumes.spaces.remove(shown);
        // The shown volume is gone, so the list picks another one and reads it at once.
        drives->showPopup();
        drives->hidePopup();
        QVERIFY(drives->findText(shown) < 0);
        QCOMPARE(w.text("LblDiskSpace"), SysInfo::diskText(w.fake.volumes.spaces[drives->currentText()]));
    }

    void cmdSysInfoOpensTheOverview()
    {
        Window w;
        w.tab.show();
        QTest::mouseClick(w.find<QPushButton>("cmdSysInfo"), Qt::LeftButton);
        // The window is a child of tab and is found by its object name.
        auto* overview = w.tab.findChild<SystemInfoWindow*>("frmInfoSistema");
        QVERIFY(overview);
        QVERIFY(overview->isVisible());
        QCOMPARE(overview->windowTitle(), "Informazioni sistema");
        QCOMPARE(overview->findChild<QLabel*>("lblIntestazione")->text(), "Debian GNU/Linux 12 (bookworm)");

        auto* tree = overview->findChild<QTreeWidget*>("trvInfo");
        QStringList titles;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            titles << tree->topLevelItem(i)->text(0);
        QCOMPARE(titles, QStringList({"Sistema operativo", "Processore", "Memoria", "Schermi", "Volumi", "Librerie"}));
        // Volumes are the fifth section, with one child per fake mount point; sizes use a decimal
        // comma.
        QTreeWidgetItem* volumes = tree->topLevelItem(4);
        QCOMPARE(volumes->childCount(), w.fake.volumes.mountPoints().size());
        QCOMPARE(volumes->child(0)->text(0), "/");
        QCOMPARE(volumes->child(0)->text(1), "232,8 GB totali, 93,1 GB liberi (40%)");

        // A second click brings the same window forward.
        QTest::mouseClick(w.find<QPushButton>("cmdSysInfo"), Qt::LeftButton);
        // Still only one window after the second click.
        QCOMPARE(w.tab.findChildren<SystemInfoWindow*>().size(), 1);

        QTest::mouseClick(overview->findChild<QPushButton*>("cmdCopia"), Qt::LeftButton);
        // Copy puts a text form of the tree on the clipboard: section titles, then indented lines.
        QVERIFY(QApplication::clipboard()->text().startsWith("Sistema operativo\n  Nome: Debian GNU/Linux 12"));
        QVERIFY(QApplication::clipboard()->text().contains("  /home: 3,7 GB totali, 2,8 GB liberi (75%)\n"));

        QTest::mouseClick(overview->findChild<QPushButton*>("cmdChiudi"), Qt::LeftButton);
        // Polls until no SystemInfoWindow is left under tab after Chiudi.
        QTRY_VERIFY(w.tab.findChildren<SystemInfoWindow*>().isEmpty());
    }
};

// A full QApplication, because these tests create widgets and use the clipboard.
QTEST_MAIN(TestSysInfoFrames)
#include "tst_sysinfoframes.moc"
