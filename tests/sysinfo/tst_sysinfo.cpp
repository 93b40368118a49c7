#include "FakeBasics.h"
#include "FakeVolumes.h"

#include "platform/MountTable.h"
#include "platform/linux/LinuxVolumes.h"
#include "sysinfo/SystemFacts.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(VolumeSpace)

class TestSysInfo : public QObject
{
    Q_OBJECT

private slots:
    void windowsVersion_data()
    {
        QTest::addColumn<quint32>("packed");
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<QString>("expected");
        QTest::newRow("NT 3.51") << 0x04210333u << 3 << 51 << "Windows NT v3.51-Win32";
        QTest::newRow("NT 4.00: the top bit wins over the major") << 0x05650004u << 4 << 0 << "Windows NT v4.00-Win32";
        QTest::newRow("95 4.00") << 0xC3B60004u << 4 << 0 << "Windows 95 v4.00-Win32";
        QTest::newRow("4.10") << 0xC0000A04u << 4 << 10 << "Windows 95 v4.10-Win32";
        QTest::newRow("minor 95 below 4") << 0x80005F03u << 3 << 95 << "Windows 95 v3.95-Win16";
        QTest::newRow("otherwise") << 0x80000A03u << 3 << 10 << "Windows v3.10-Win32s";
        QTest::newRow("minor of three digits") << 0x80000004u << 4 << 100 << "Windows 95 v4.100-Win32";
    }
    void windowsVersion()
    {
        QFETCH(quint32, packed);
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(QString, expected);
        QCOMPARE(SysInfo::windowsVersion(packed, major, minor), expected);
    }

    void kernelVersion_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("release");
        QTest::addColumn<QString>("machine");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Debian 12") << "Linux"
                                   << "6.1.0-28-amd64"
                                   << "x86_64"
                                   << "Linux v6.01-x86_64";
        QTest::newRow("two-digit minor") << "Linux"
                                         << "5.15.0-91-generic"
                                         << "aarch64"
                                         << "Linux v5.15-aarch64";
        QTest::newRow("minor 0") << "Linux"
                                 << "4.0.9"
                                 << "i686"
                                 << "Linux v4.00-i686";
        QTest::newRow("no minor") << "Linux"
                                  << "7-rc1"
                                  << "riscv64"
                                  << "Linux v7.00-riscv64";
    }
    void kernelVersion()
    {
        QFETCH(QString, system);
        QFETCH(QString, release);
        QFETCH(QString, machine);
        QFETCH(QString, expected);
        FakeOsInfo os;
        os.identity = {system, release, machine};
        QCOMPARE(SysInfo::VersioneWindows(os), expected);
    }

    void resolution_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("perPixelX");
        QTest::addColumn<double>("perPixelY");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QString>("expected");
        QTest::newRow("800 x 600") << 12000.0 << 9000.0 << 15.0 << 15.0 << 1.0 << "800 x 600";
        QTest::newRow("120 dpi") << 23040.0 << 12960.0 << 12.0 << 12.0 << 1.0 << "1920 x 1080";
        QTest::newRow("twips per pixel made whole first") << 12000.0 << 9000.0 << 14.6 << 15.4 << 1.0 << "800 x 600";
        QTest::newRow("halves to even") << 12007.5 << 9022.5 << 15.0 << 15.0 << 1.0 << "800 x 602";
        QTest::newRow("different axes") << 15360.0 << 9600.0 << 15.0 << 10.0 << 1.0 << "1024 x 960";
        // A 2048 x 1536 screen scaled: the layout's pixels are fewer (and rounded by the window
        // system), the screen's own are still 2048 x 1536.
        QTest::newRow("200 %") << 1024 * 15.0 << 768 * 15.0 << 15.0 << 15.0 << 2.0 << "2048 x 1536";
        QTest::newRow("175 %") << 1170 * 15.0 << 878 * 15.0 << 15.0 << 15.0 << 1.75 << "2048 x 1536";
        QTest::newRow("150 %") << 1365 * 15.0 << 1024 * 15.0 << 15.0 << 15.0 << 1.5 << "2048 x 1536";
        QTest::newRow("125 %") << 1638 * 15.0 << 1229 * 15.0 << 15.0 << 15.0 << 1.25 << "2048 x 1536";
        QTest::newRow("800 x 600 at 150 %") << 533 * 15.0 << 400 * 15.0 << 15.0 << 15.0 << 1.5 << "800 x 600";
    }
    void resolution()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, perPixelX);
        QFETCH(double, perPixelY);
        QFETCH(double, ratio);
        QFETCH(QString, expected);
        FakeScreen screen;
        screen.width = width;
        screen.height = height;
        screen.tppX = perPixelX;
        screen.tppY = perPixelY;
        screen.ratio = ratio;
        QCOMPARE(SysInfo::RisoluzioneSchermo(screen), expected);
    }

    void colours_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("planes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("4 bits") << 4 << 1 << "16";
        QTest::newRow("8 bits") << 8 << 1 << "256";
        QTest::newRow("16 bits") << 16 << 1 << "65536";
        QTest::newRow("24 bits: eight digits") << 24 << 1 << "16777216";
        QTest::newRow("32 bits written out") << 32 << 1 << "4294967296";
        QTest::newRow("planes multiply") << 1 << 4 << "8";
    }
    void colours()
    {
        QFETCH(int, bits);
        QFETCH(int, planes);
        QFETCH(QString, expected);
        FakeScreen screen;
        screen.bits = bits;
        screen.planeCount = planes;
        QCOMPARE(SysInfo::coloursText(SysInfo::NumeroColori(screen)), expected);
    }

    void diskText_data()
    {
        QTest::addColumn<VolumeSpace>("space");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unreadable") << VolumeSpace{}
                                    << "Numero di Serie:   0\r\nSpazio Totale:   0 bytes\r\nSpazio Libero:   0 bytes";
        QTest::newRow("positive serial, small disk")
            << VolumeSpace{0x1b2c3d4e, 1'457'664, 512}
            << "Numero di Serie:   455884110\r\nSpazio Totale:   1457664 bytes\r\nSpazio Libero:   512 bytes";
        QTest::newRow("top bit set, past 2^31 and 2^32")
            << VolumeSpace{std::int32_t(0xABCD1234u), 2'147'483'648ull, 500'107'862'016ull}
            << "Numero di Serie:   -1412623820\r\nSpazio Totale:   2147483648 bytes\r\n"
               "Spazio Libero:   500107862016 bytes";
        QTest::newRow("past 2^63") << VolumeSpace{-1, 18'446'744'073'709'551'615ull, 9'223'372'036'854'775'808ull}
                                   << "Numero di Serie:   -1\r\nSpazio Totale:   18446744073709551615 bytes\r\n"
                                      "Spazio Libero:   9223372036854775808 bytes";
    }
    void diskText()
    {
        QFETCH(VolumeSpace, space);
        QFETCH(QString, expected);
        QCOMPARE(SysInfo::diskText(space), expected);
    }

    void infoDiscoAsksTheVolumeAtTheRootPath()
    {
        FakeVolumes volumes;
        QCOMPARE(SysInfo::InfoDisco(volumes, "/home"),
                 "Numero di Serie:   -123456789\r\nSpazio Totale:   4000000000 bytes\r\n"
                 "Spazio Libero:   3000000000 bytes");
        QCOMPARE(SysInfo::InfoDisco(volumes, "/non/montato"), SysInfo::diskText({}));
        QCOMPARE(volumes.asked(), QList<QString>({"/home", "/non/montato"}));
    }

    // A network mount whose server is gone: the caller gets zeros after the limit instead of
    // waiting with it, and further clicks do not stack more hung workers on the same volume.
    void hungVolumeReadsAsZeros()
    {
        FakeVolumes volumes;
        volumes.hold();
        QCOMPARE(queryWithin(volumes, "/home", 100ms), VolumeSpace{});
        QCOMPARE(SysInfo::InfoDisco(volumes, "/home"), SysInfo::diskText({}));
        QCOMPARE(volumes.asked(), QList<QString>{"/home"});
        QCOMPARE(volumes.running(), 1);

        // Another volume is still asked meanwhile.
        volumes.release();
        QTRY_COMPARE_WITH_TIMEOUT(volumes.running(), 0, 30000);
        QCOMPARE(queryWithin(volumes, "/", 5s), volumes.spaces["/"]);
        // Once the server answers again, so does the volume.
        QTRY_COMPARE_WITH_TIMEOUT(queryWithin(volumes, "/home", 5s), volumes.spaces["/home"], 30000);
    }

    void mountTable()
    {
        const QString table = "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
                              "22 27 0:21 / /sys rw,relatime - sysfs sysfs rw\n"
                              "23 27 0:6 / /dev rw - devtmpfs devtmpfs rw\n"
                              "41 22 0:38 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
                              "24 27 0:22 / /run rw shared:5 - tmpfs tmpfs rw\n"
                              "27 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
                              "28 27 8:3 / /home rw shared:2 master:1 - ext4 /dev/sda3 rw\n"
                              "29 27 8:1 / /boot/efi rw - vfat /dev/sda1 rw\n"
                              "30 27 7:0 / /snap/core22/1122 ro - squashfs /dev/loop0 ro\n"
                              "31 27 8:3 / /srv/home-again rw - ext4 /dev/sda3 rw\n"
                              "32 27 8:3 /anna/shared /mnt/shared rw - ext4 /dev/sda3 rw\n"
                              "33 27 0:50 / /mnt/nas rw - nfs4 nas:/export rw\n"
                              "34 27 0:51 / /mnt/ufficio rw - cifs //server/docs rw\n"
                              "35 27 0:52 / /home/anna/remoto rw - fuse.sshfs anna@host:/ rw\n"
                              "36 24 0:53 / /run/user/1000/doc rw - fuse.portal portal rw\n"
                              "37 24 8:17 / /media/anna/MY\\040USB rw - vfat /dev/sdb1 rw\n"
                              "38 27 11:0 / /mnt/cdrom ro - iso9660 /dev/sr0 ro\n"
                              "39 27 7:3 / /mnt/cdrom ro - iso9660 /dev/loop3 ro\n"
                              "40 27 0:54 / /home/anna/.cache/doc rw - fuse.gvfsd-fuse gvfsd-fuse rw\n"
                              "43 27 8:33 /dati /mnt/sottocartella rw - xfs /dev/sdc1 rw\n"
                              "44 27 8:33 / /mnt/disco rw - xfs /dev/sdc1 rw\n"
                              "this line is not a mount\n"
                              "45 27 0:60 / /broken rw no-separator ext4 /dev/sdd1\n";

        QList<MountTable::Entry> entries = MountTable::parse(table);
        QCOMPARE(entries.size(), 21);
        QCOMPARE(entries[15].mountPoint, "/media/anna/MY USB");
        QCOMPARE(entries[10].root, "/anna/shared");

        QStringList chosen;
        for (const MountTable::Entry& e : MountTable::userVolumes(entries))
            chosen << e.mountPoint + " " + e.source + (e.needsSizeCheck() ? " (size?)" : "")
                          + (e.isNetwork() ? " (net)" : "");
        QCOMPARE(chosen, QStringList({"/ /dev/sda2", "/boot/efi /dev/sda1", "/home /dev/sda3",
                                      "/home/anna/.cache/doc gvfsd-fuse (size?)", "/home/anna/remoto anna@host:/ (net)",
                                      "/media/anna/MY USB /dev/sdb1", "/mnt/cdrom /dev/loop3", "/mnt/disco /dev/sdc1",
                                      "/mnt/nas nas:/export (net)", "/mnt/ufficio //server/docs (net)",
                                      "/run/user/1000/doc portal (size?)"}));
    }

    void rootIsKeptWhateverItIs()
    {
        const auto entries = MountTable::parse("500 400 0:70 / / rw - overlay overlay rw,lowerdir=/x\n"
                                               "501 500 0:71 / /proc rw - proc proc rw\n"
                                               "502 500 0:72 / /dev/shm rw - tmpfs shm rw\n"
                                               "503 500 254:0 /volumes/dati /dati rw - ext4 /dev/vda rw\n");
        QStringList chosen;
        for (const MountTable::Entry& e : MountTable::userVolumes(entries))
            chosen << e.mountPoint;
        QCOMPARE(chosen, QStringList({"/", "/dati"}));
    }

    void serialFromUuid_data()
    {
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<int>("serial");
        QTest::newRow("ext4") << "1b2c3d4e-5f60-4711-8899-aabbccddeeff" << 0x1b2c3d4e;
        QTest::newRow("FAT, top bit set") << "ABCD-1234" << int(0xABCD1234u);
        QTest::newRow("NTFS, first eight of sixteen") << "0123456789ABCDEF" << 0x01234567;
        QTest::newRow("all ones") << "ffffffff-0000-0000-0000-000000000000" << -1;
        QTest::newRow("too short") << "1234-56" << 0;
        QTest::newRow("not hexadecimal") << "2023-0g-01" << 0;
    }
    void serialFromUuid()
    {
        QFETCH(QString, uuid);
        QFETCH(int, serial);
        QCOMPARE(MountTable::serialFromUuid(uuid), serial);
    }

    void volumeHolding_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("deepest mount") << "/home/anna/progetti"
                                       << "/home";
        QTest::newRow("the mount point itself") << "/home"
                                                << "/home";
        QTest::newRow("a name that only begins alike") << "/home2/x"
                                                       << "/";
        QTest::newRow("root") << "/usr/bin"
                              << "/";
    }
    void volumeHolding()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(MountTable::volumeHolding(path, {"/", "/home", "/home/anna/remoto"}), expected);
        QCOMPARE(MountTable::volumeHolding(path, {"/media"}), QString());
    }

    // The Linux backend over a fixture table: the serial comes from the UUID link that points at
    // the mounted device, the space from the real file system under the temporary folder.
    void linuxVolumesReadTheTableAndTheLinks()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Any node under /dev stands in for the disk: only the link's target is compared.
        const QString device = "/dev/null";
        QVERIFY(QDir(dir.path()).mkpath("by-uuid"));
        QVERIFY(QFile::link(device, dir.filePath("by-uuid/c0ffee00-1111-2222-3333-444455556666")));
        QVERIFY(QFile::link("../altro", dir.filePath("by-uuid/12345678-1111-2222-3333-444455556666")));
        const QString mount = dir.filePath("vol ume");
        QVERIFY(QDir(dir.path()).mkpath("vol ume"));

        QFile table(dir.filePath("mountinfo"));
        QVERIFY(table.open(QIODevice::WriteOnly));
        table.write("21 27 0:20 / /proc rw - proc proc rw\n");
        table.write(
            QString("27 1 8:250 / %1 rw - ext4 %2 rw\n").arg(QString(mount).replace(" ", "\\040"), device).toUtf8());
        // Two FUSE mounts without a device: one with space is listed, one with none is not.
        QVERIFY(QDir(dir.path()).mkpath("pieno"));
        table.write(QString("28 1 0:99 / %1 rw - fuse.archivio archivio rw\n").arg(dir.filePath("pieno")).toUtf8());
        table.write(QString("29 1 0:98 / %1 rw - fuse.portal portal rw\n").arg(dir.filePath("vuoto")).toUtf8());
        table.close();

        LinuxVolumes volumes(table.fileName(), dir.filePath("by-uuid"));
        QCOMPARE(volumes.mountPoints(), QList<QString>({dir.filePath("pieno"), mount}));
        const VolumeSpace space = volumes.query(mount);
        QCOMPARE(space.serial, std::int32_t(0xc0ffee00u));
        QVERIFY(space.totalBytes > 0);
        QVERIFY(space.freeBytes <= space.totalBytes);
        QCOMPARE(volumes.query(dir.filePath("non esiste")), VolumeSpace{});
    }

    // Without udev's links the serial is read from the file system itself: here an ext2 image
    // made with a known UUID stands for the disk. A source that is no disk nor image (a pipe,
    // whose opening would wait for a writer) gives 0 at once.
    void linuxVolumesReadTheUuidWithoutLinks_data()
    {
        QTest::addColumn<bool>("linksFolder");
        QTest::addColumn<bool>("image");
        QTest::addColumn<int>("serial");
        QTest::newRow("image, empty links folder") << true << true << int(0x89abcdefu);
        QTest::newRow("image, no links folder") << false << true << int(0x89abcdefu);
        QTest::newRow("pipe, no links folder") << false << false << 0;
    }
    void linuxVolumesReadTheUuidWithoutLinks()
    {
        QFETCH(bool, linksFolder);
        QFETCH(bool, image);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        if (linksFolder)
            QVERIFY(QDir(dir.path()).mkpath("by-uuid"));
        const QString source = dir.filePath(image ? "disco.img" : "tubo");
        if (image) {
            const QString mke2fs = QStandardPaths::findExecutable("mke2fs", {"/usr/sbin", "/sbin"});
            QVERIFY2(!mke2fs.isEmpty(), "mke2fs (e2fsprogs) makes the test's file system");
            QProcess make;
            make.start(mke2fs, {"-q", "-F", "-t", "ext2", "-U", "89abcdef-0123-4567-89ab-cdef01234567", source, "256"});
            QVERIFY(make.waitForFinished(60000));
            QCOMPARE(make.exitCode(), 0);
        } else {
            QCOMPARE(mkfifo(QFile::encodeName(source).constData(), 0600), 0);
        }
        const QString mount = dir.filePath("volume");
        QVERIFY(QDir(dir.path()).mkpath("volume"));
        QFile table(dir.filePath("mountinfo"));
        QVERIFY(table.open(QIODevice::WriteOnly));
        table.write(QString("27 1 7:0 / %1 rw - ext2 %2 rw\n").arg(mount, source).toUtf8());
        table.close();

        LinuxVolumes volumes(table.fileName(), dir.filePath("by-uuid"));
        QTEST(int(volumes.query(mount).serial), "serial");
    }
};

QTEST_GUILESS_MAIN(TestSysInfo)
#include "tst_sysinfo.moc"
