/*
 * Tests MountTable. parse reads mountinfo-style text, one mount per line with a lone "-"
 * separating the fields, and decodes octal escapes in mount points. userVolumes keeps the volumes
 * a user would see, in mount-point order, and each kept entry can report that it is a network
 * mount or that its size needs checking. serialFromUuid reads a 32-bit serial from a filesystem
 * UUID, and volumeHolding finds the deepest mount point that holds a path.
 */
#include "platform/MountTable.h"

#include <QTest>

// The mount table as the kernel writes it, and the volumes the system information lists from it.
class TestMountTable : public QObject
{
    Q_OBJECT

private slots:
    void mountTable()
    {
        // The table mixes kernel pseudo filesystems, a read-only squashfs loop, three mounts of
        // /dev/sda3 (one of them a subfolder), network and FUSE mounts, an escaped space, two
        // mounts at /mnt/cdrom, and a subfolder of /dev/sdc1 listed before the whole device. Its
        // last two lines are malformed.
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
        // The table has 23 lines; the sentence and the line with no "-" separator are dropped,
        // leaving 21.
        QCOMPARE(entries.size(), 21);
        // Index 15 is the line with id 37, where "\040" becomes a space.
        QCOMPARE(entries[15].mountPoint, "/media/anna/MY USB");
        // Index 10 is the line with id 32, which keeps its non-"/" root field.
        QCOMPARE(entries[10].root, "/anna/shared");

        QStringList chosen;
        for (const MountTable::Entry& e : MountTable::userVolumes(entries))
            chosen << e.mountPoint + " " + e.source + (e.needsSizeCheck() ? " (size?)" : "")
                          + (e.isNetwork() ? " (net)" : "");
        // Proc, sysfs, devtmpfs, cgroup2, tmpfs and squashfs mounts are gone. Of the /dev/sda3
        // mounts only /home remains, and /mnt/disco remains rather than the /dev/sdc1 subfolder.
        // /mnt/cdrom shows the later /dev/loop3 mount. nfs4, cifs and fuse.sshfs are marked as
        // network, while the two other FUSE mounts are kept with the size flag.
        QCOMPARE(chosen, QStringList({"/ /dev/sda2", "/boot/efi /dev/sda1", "/home /dev/sda3",
                                      "/home/anna/.cache/doc gvfsd-fuse (size?)", "/home/anna/remoto anna@host:/ (net)",
                                      "/media/anna/MY USB /dev/sdb1", "/mnt/cdrom /dev/loop3", "/mnt/disco /dev/sdc1",
                                      "/mnt/nas nas:/export (net)", "/mnt/ufficio //server/docs (net)",
                                      "/run/user/1000/doc portal (size?)"}));
    }

    void rootIsKeptWhateverItIs()
    {
        // The overlay root is kept even though it is not a device. proc and the tmpfs at /dev/shm
        // are dropped, and the subfolder mount of /dev/vda stays because it is that device's only
        // mount.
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
        // The first eight hex digits, with dashes skipped, are read as one 32-bit value.
        // "ABCD-1234" gives 0xABCD1234, which is negative as an int, and eight f digits give -1.
        QTest::newRow("ext4") << "1b2c3d4e-5f60-4711-8899-aabbccddeeff" << 0x1b2c3d4e;
        QTest::newRow("FAT, top bit set") << "ABCD-1234" << int(0xABCD1234u);
        QTest::newRow("NTFS, first eight of sixteen") << "0123456789ABCDEF" << 0x01234567;
        QTest::newRow("all ones") << "ffffffff-0000-0000-0000-000000000000" << -1;
        // Six hex digits are too few, and a non-hex letter anywhere among the eight gives 0.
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
        // A path under /home gives /home, not a deeper mount point that merely sits beside it.
        QTest::newRow("deepest mount") << "/home/anna/progetti"
                                       << "/home";
        QTest::newRow("the mount point itself") << "/home"
                                                << "/home";
        // A match must end at a slash or at the end of the path, so /home2 falls back to /.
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
        // When no listed mount point holds the path, the result is an empty string.
        QCOMPARE(MountTable::volumeHolding(path, {"/media"}), QString());
    }
};

QTEST_GUILESS_MAIN(TestMountTable)
#include "tst_mounttable.moc"
