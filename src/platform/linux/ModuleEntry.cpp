/*
 * Tries the folders in order, skipping any that lack a regular file of that name; the first
 * library that resolves the symbol supplies the entry.
 */
#include "platform/linux/ModuleEntry.h"

#include <QDir>
#include <QFileInfo>

QFunctionPointer moduleEntry(const QStringList& folders, const char* fileName, const char* symbol)
{
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(fileName));
        if (!QFileInfo(path).isFile())
            continue;
        QLibrary library(path);
        if (const QFunctionPointer entry = library.resolve(symbol))
            return entry;
    }
    return nullptr;
}
