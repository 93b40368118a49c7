/*
 * Unit tests for the texts SysInfo builds from system facts, mostly table driven: each _data slot
 * lists inputs with the string expected, and the slot of the same name passes every row to one
 * SysInfo function. Fake objects supply the operating system's identity, the screen and the
 * volumes, so the results do not depend on the machine running the tests. The last two tests query
 * volumes through FakeVolumes, which records every path asked and can hold a query until it is
 * released. They check how a volume that does not answer is read.
 */
#include "FakeBasics.h"
#include "FakeVolumes.h"

#include "sysinfo/SystemFacts.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace std::chrono_literals;

// Lets VolumeSpace serve as a QTest column type and be read back with QFETCH.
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
        // The expected strings fix the formatting: minor 51 stays 51, minor 0 shows as 00 and
        // minor 100 keeps all three digits. The packed value, not the major alone, picks the name
        // and the suffix, as the two 4.00 rows show.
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
        // Only the release's major and minor are used, with the minor padded to two digits:
        // "6.1.0-28-amd64" gives v6.01, and "7-rc1", which has no minor, gives v7.00.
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
        // Width and height are in twips; dividing by the twips per pixel gives 12000 / 15 = 800
        // and 9000 / 15 = 600.
        QTest::newRow("800 x 600") << 12000.0 << 9000.0 << 15.0 << 15.0 << 1.0 << "800 x 600";
        QTest::newRow("120 dpi") << 23040.0 << 12960.0 << 12.0 << 12.0 << 1.0 << "1920 x 1080";
        // 14.6 and 15.4 both become 15 before dividing, so the result is still 800 x 600.
        QTest::newRow("twips per pixel made whole first") << 12000.0 << 9000.0 << 14.6 << 15.4 << 1.0 << "800 x 600";
        // 12007.5 / 15 = 800.5 rounds down to the even 800, and 9022.5 / 15 = 601.5 rounds up to
        // the even 602.
        QTest::newRow("halves to even") << 12007.5 << 9022.5 << 15.0 << 15.0 << 1.0 << "800 x 602";
        QTest::newRow("different axes") << 15360.0 << 9600.0 << 15.0 << 10.0 << 1.0 << "1024 x 960";
        // A 2048 x 1536 screen scaled: the layout's pixels are fewer (and rounded by the window
        // system), the screen's own are still 2048 x 1536.
        QTest::newRow("200 %") << 1024 * 15.0 << 768 * 15.0 << 15.0 << 15.0 << 2.0 << "2048 x 1536";
        // 1170 x 1.75 = 2047.5 rounds to 2048 and 878 x 1.75 = 1536.5 rounds to 1536; both halves
        // go to the even neighbour.
        QTest::newRow("175 %") << 1170 * 15.0 << 878 * 15.0 << 15.0 << 15.0 << 1.75 << "2048 x 1536";
        QTest::newRow("150 %") << 1365 * 15.0 << 1024 * 15.0 << 15.0 << 15.0 << 1.5 << "2048 x 1536";
        // 1229 x 1.25 = 1536.25 comes back to 1536, so the ratio undoes the window system's
        // rounding.
        QTest::newRow("125 %") << 1638 * 15.0 << 1229 * 15.0 << 15.0 << 15.0 << 1.25 << "2048 x 1536";
        // 533 x 1.5 = 799.5 rounds to 800.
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
        // 2^32 does not fit in 32 bits and must still come out as all ten digits.
        QTest::newRow("32 bits written out") << 32 << 1 << "4294967296";
        // One bit on four planes is expected to read 8.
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
        // A VolumeSpace of zeros, as an unreadable volume gives, still prints all three lines;
        // each line ends in \r\n and each value follows three spaces.
        QTest::newRow("unreadable") << VolumeSpace{}
                                    << "Numero di Serie:   0\r\nSpazio Totale:   0 bytes\r\nSpazio Libero:   0 bytes";
        QTest::newRow("positive serial, small disk")
            << VolumeSpace{0x1b2c3d4e, 1'457'664, 512}
            << "Numero di Serie:   455884110\r\nSpazio Totale:   1457664 bytes\r\nSpazio Libero:   512 bytes";
        // A serial with its top bit set prints as a negative number, and byte counts pass 2^31 and
        // 2^32 without wrapping.
        QTest::newRow("top bit set, past 2^31 and 2^32")
            << VolumeSpace{std::int32_t(0xABCD1234u), 2'147'483'648ull, 500'107'862'016ull}
            << "Numero di Serie:   -1412623820\r\nSpazio Totale:   2147483648 bytes\r\n"
               "Spazio Libero:   500107862016 bytes";
        // The largest 64-bit count and 2^63 print in full as unsigned values.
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
        // A path that no volume answers for gives the same text as an empty VolumeSpace.
        QCOMPARE(SysInfo::InfoDisco(volumes, "/non/montato"), SysInfo::diskText({}));
        // Each call asks the fake once, in call order.
        QCOMPARE(volumes.asked(), QList<QString>({"/home", "/non/montato"}));
    }

    // A network mount whose server is gone: the caller gets zeros after the limit instead of
    // waiting with it, and further clicks do not stack more hung workers on the same volume.
    void hungVolumeReadsAsZeros()
    {
        FakeVolumes volumes;
        volumes.hold();
        // hold() keeps the query from answering, so after 100 ms the caller gets an empty
        // VolumeSpace.
        QCOMPARE(queryWithin(volumes, "/home", 100ms), VolumeSpace{});
        QCOMPARE(SysInfo::InfoDisco(volumes, "/home"), SysInfo::diskText({}));
        // The second call on the held volume also reads as zeros, yet asked() still lists /home
        // once and one worker is running, so no new query was started for it.
        QCOMPARE(volumes.asked(), QList<QString>{"/home"});
        QCOMPARE(volumes.running(), 1);

        // Another volume is still asked meanwhile.
        volumes.release();
        // The held worker ends only after release(); this waits up to 30 seconds for it.
        QTRY_COMPARE_WITH_TIMEOUT(volumes.running(), 0, 30000);
        QCOMPARE(queryWithin(volumes, "/", 5s), volumes.spaces["/"]);
        // Once the server answers again, so does the volume.
        QTRY_COMPARE_WITH_TIMEOUT(queryWithin(volumes, "/home", 5s), volumes.spaces["/home"], 30000);
    }
};

// A QCoreApplication is enough, since these tests create no widgets.
QTEST_GUILESS_MAIN(TestSysInfo)
#include "tst_sysinfo.moc"
