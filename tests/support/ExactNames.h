#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <QList>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

// Files whose names are not valid text (a byte FF), made and read by their exact bytes: the
// text form of such a name (with a replacement character) names no file.
namespace ExactNames {

// `folder` joined with `name`, byte for byte.
inline QByteArray join(const QString& folder, const QByteArray& name)
{
    return QFile::encodeName(folder) + '/' + name;
}

inline bool write(const QByteArray& path, const QByteArray& content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    return ::close(fd) == 0 && ok;
}

inline QByteArray read(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QByteArray("<unreadable>");
    QByteArray all;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        all.append(buffer, n);
    ::close(fd);
    return all;
}

// Removes, under `folder`, every file whose name is not text: QTemporaryDir lists names as
// text and cannot remove them.
inline void removeNamesNotText(const QByteArray& folder)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    QList<QByteArray> subfolders, strays;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        if (entry->d_type == DT_DIR)
            subfolders << folder + '/' + name;
        else if (QString::fromUtf8(name).toUtf8() != name)
            strays << folder + '/' + name;
    }
    ::closedir(dir);
    for (const QByteArray& path : std::as_const(strays))
        ::unlink(path.constData());
    for (const QByteArray& path : std::as_const(subfolders))
        removeNamesNotText(path);
}

} // namespace ExactNames
