#include "carddav/SyncState.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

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
    QFile f(path);
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    server = o.value(QLatin1String("server")).toString();
    user = o.value(QLatin1String("user")).toString();
    book = o.value(QLatin1String("book")).toString();
    token = o.value(QLatin1String("token")).toString().toUtf8();
    for (const QJsonValue& v : o.value(QLatin1String("cards")).toArray()) {
        const QJsonArray a = v.toArray();
        if (a.size() != 4 && a.size() != 5) // the fields' digest came later
            return false;
        records.append({a[0].toString(), a[1].toString().toUtf8(), a[2].toString().toLatin1(),
                        a[3].toString().toLatin1(), a[4].toString().toLatin1()});
    }
    return true;
}

bool SyncState::save(const QString& path) const
{
    QJsonArray cards;
    for (const SyncRecord& r : records)
        cards.append(QJsonArray{r.href, QString::fromUtf8(r.etag), QString::fromLatin1(r.hash),
                                QString::fromLatin1(r.identity), QString::fromLatin1(r.fields)});
    const QJsonObject o{{QLatin1String("server"), server},
                        {QLatin1String("user"), user},
                        {QLatin1String("book"), book},
                        {QLatin1String("token"), QString::fromUtf8(token)},
                        {QLatin1String("cards"), cards}};
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(QJsonDocument(o).toJson(QJsonDocument::Compact));
    return f.commit();
}
