#include "platform/linux/LinuxVolumes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TestLinuxVolumes : public QObject
{
    Q_OBJECT

private slots:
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

QTEST_GUILESS_MAIN(TestLinuxVolumes)
#include "tst_linuxvolumes.moc"
