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

namespace {

// A JSON string. The records are written by hand: building them as a QJsonDocument took most of
// a sync's time on a large book, the state being written again after every batch.
void appendString(QByteArray& out, QByteArrayView utf8)
{
    out += '"';
    qsizetype plain = 0; // where the characters not yet written begin
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20)
            continue;
        out += utf8.sliced(plain, i - plain);
        plain = i + 1;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else {
            out += "\\u00";
            out += "0123456789abcdef"[(c >> 4) & 0xf];
            out += "0123456789abcdef"[c & 0xf];
        }
    }
    out += utf8.sliced(plain);
    out += '"';
}

} // namespace

bool SyncState::save(const QString& path) const
{
    QByteArray out;
    out.reserve(200 + records.size() * 160);
    out += "{\"server\":";
    appendString(out, server.toUtf8());
    out += ",\"user\":";
    appendString(out, user.toUtf8());
    out += ",\"book\":";
    appendString(out, book.toUtf8());
    out += ",\"token\":";
    appendString(out, QString::fromUtf8(token).toUtf8());
    out += ",\"cards\":[";
    for (qsizetype i = 0; i < records.size(); ++i) {
        const SyncRecord& r = records[i];
        out += i ? ",[" : "[";
        appendString(out, r.href.toUtf8());
        out += ',';
        appendString(out, QString::fromUtf8(r.etag).toUtf8());              // from the server: made valid UTF-8
        for (const QByteArray* field : {&r.hash, &r.identity, &r.fields}) { // ASCII
            out += ',';
            appendString(out, *field);
        }
        out += ']';
    }
    out += "]}";
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(out);
    return f.commit();
}
