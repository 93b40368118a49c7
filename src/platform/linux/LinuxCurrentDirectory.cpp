/*
 * Reads and changes the process's working directory through QDir's static calls.
 */
#include "platform/linux/LinuxCurrentDirectory.h"

#include <QDir>

QString LinuxCurrentDirectory::get() const
{
    return QDir::currentPath();
}

bool LinuxCurrentDirectory::set(const QString& path)
{
    return QDir::setCurrent(path);
}
