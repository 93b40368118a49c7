#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>

// A small tmpfs that really fills up, for tests of a full disk. Mounting needs the right to
// mount (root, as CI runs); where the machine refuses, mount() says why and the test skips.
// Unmounted when it goes, lazily, so that a file still open in it does not keep it.
class SmallDisk
{
public:
    SmallDisk() = default;
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk() { unmount(); }

    // Mounts a disk of the given size ("256k", "8m") on folder, made when missing. False when
    // it cannot be mounted; refusal() then says why.
    bool mount(const QString& folder, const char* size)
    {
        unmount();
        if (!QDir().mkpath(folder)) {
            m_refusal = QStringLiteral("the folder %1 cannot be made").arg(folder);
            return false;
        }
        const QByteArray options = QByteArray("size=") + size + ",mode=0755";
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData())
            != 0) {
            m_refusal = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        m_path = folder;
        return true;
    }

    // Where the disk is mounted; empty when it is not.
    const QString& path() const { return m_path; }
    const QString& refusal() const { return m_refusal; }

    // Writes a file there until no page is left; false when the file cannot be made.
    bool fill(const QString& filler) const
    {
        QFile f(filler);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        for (qsizetype chunk : {qsizetype(1) << 20, qsizetype(4096)}) {
            const QByteArray block(chunk, 'x');
            while (f.write(block) == chunk) {
            }
        }
        return true;
    }

    void unmount()
    {
        if (!m_path.isEmpty())
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
        m_path.clear();
    }

private:
    QString m_path;
    QString m_refusal;
};
