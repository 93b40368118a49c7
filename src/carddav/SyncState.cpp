#include "carddav/SyncState.h"

#include "platform/RegularFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>

QString SyncState::pathFor(const QString& archivePath)
{
    const QString canonical = QFileInfo(archivePath).absoluteFilePath();
    const QByteArray key = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/sync/")
           + QString::fromLatin1(key) + QStringLiteral(".json");
}

bool SyncState::load(const QString& path)
{
    *this = SyncState();
    QFile f;
    // Opened without blocking, and only as a regular file: a FIFO or a device never holds the
    // program, nor does a file that never ends.
    if (const int error = openRegularFile(QFile::encodeName(path), f))
        return error == ENOENT;
    if (f.size() > MaxSize)
        return false;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(f.read(MaxSize), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    // Files of earlier versions also kept the records and a token here: they are left aside, and
    // the next sync pairs the cards by content.
    for (const char* key : {"server", "user", "book"}) {
        if (o.contains(QLatin1String(key)) && !o.value(QLatin1String(key)).isString())
            return false;
    }
    server = o.value(QLatin1String("server")).toString();
    user = o.value(QLatin1String("user")).toString();
    book = o.value(QLatin1String("book")).toString();
    return true;
}

bool SyncState::save(const QString& path) const
{
    const QByteArray out = QJsonDocument(QJsonObject{{QStringLiteral("server"), server},
                                                     {QStringLiteral("user"), user},
                                                     {QStringLiteral("book"), book}})
                               .toJson(QJsonDocument::Compact);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A write that fails must not let the rename go on (a full disk left an empty file so).
    if (f.write(out) != out.size() || !f.flush()) {
        f.cancelWriting();
        f.commit();
        return false;
    }
    return f.commit() && QFileInfo(path).size() == out.size();
}
