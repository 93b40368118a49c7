/*
 * Builds desktop scripts as text and sends them to plasmashell's evaluateScript over the session
 * bus, waiting up to 15 s for the reply. storePicture and storeTiled each send one script, and
 * reapply sends none. The picture's path reaches the script only as a file URL passed through
 * stringLiteral.
 */
#include "platform/linux/PlasmaWallpaper.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QUrl>

namespace {

const QString kService = QStringLiteral("org.kde.plasmashell");
const QString kPath = QStringLiteral("/PlasmaShell");
const QString kInterface = QStringLiteral("org.kde.PlasmaShell");
constexpr int kTimeoutMs = 15000;

// Each desktop (one per screen and activity) gets the same setting.
QString forEachDesktop(const QString& body)
{
    return QStringLiteral("var all = desktops();\n"
                          "for (var i = 0; i < all.length; i++) {\n"
                          "    var d = all[i];\n%1"
                          "}\n")
        .arg(body);
}

const QString kImageGroup = QStringLiteral(
    "    d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n");

} // namespace

QString PlasmaWallpaper::stringLiteral(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '/'
                           || u == '.' || u == '_' || u == '-' || u == ':' || u == '%' || u == ' ';
        if (plain)
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(unsigned(u), 4, 16, QLatin1Char('0'));
    }
    out += QLatin1Char('"');
    return out;
}

QString PlasmaWallpaper::pictureScript(const QString& path)
{
    // An empty path switches every desktop to the plain colour plugin, leaving no picture.
    if (path.isEmpty())
        return forEachDesktop(QStringLiteral("    d.wallpaperPlugin = \"org.kde.color\";\n"));
    const QString url = QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded());
    return QStringLiteral("var image = %1;\n").arg(stringLiteral(url))
           + forEachDesktop(QStringLiteral("    d.wallpaperPlugin = \"org.kde.image\";\n") + kImageGroup
                            + QStringLiteral("    d.writeConfig(\"Image\", image);\n"));
}

QString PlasmaWallpaper::tilingScript(bool tiled)
{
    return forEachDesktop(
        kImageGroup + QStringLiteral("    d.writeConfig(\"FillMode\", %1);\n").arg(tiled ? FillTiled : FillCentred));
}

WallpaperResult PlasmaWallpaper::run(const QString& script)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("evaluateScript"));
    call << script;
    // Blocks the caller until the shell replies, an error arrives, or kTimeoutMs runs out.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return {};
    const QString name = reply.errorName();
    // Errors meaning the shell is absent or unreachable, including a timeout (NoReply), and
    // replies with no error name all read as "not responding". Any other error reports the shell's
    // own message.
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
        || name == QLatin1String("org.freedesktop.DBus.Error.NoReply")
        || name == QLatin1String("org.freedesktop.DBus.Error.Disconnected")
        || name == QLatin1String("org.freedesktop.DBus.Error.NoServer")
        || name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject")
        || name == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") || name.isEmpty())
        return WallpaperResult::failure(QStringLiteral("La shell di KDE Plasma non risponde."));
    // Locked widgets, or a policy that forbids desktop scripts.
    return WallpaperResult::failure(
        QStringLiteral("KDE Plasma ha rifiutato la modifica (%1).").arg(reply.errorMessage().trimmed()));
}

WallpaperResult PlasmaWallpaper::storePicture(const QByteArray& path)
{
    // The shell reads the picture's URL back as text: a name that is not text would not be found.
    if (!isTextName(path))
        return WallpaperResult::nameNotText(QStringLiteral("KDE Plasma"));
    // Reached only after the bytes have passed the text check, so reading them as UTF-8 keeps the
    // name intact.
    return run(pictureScript(QString::fromUtf8(path)));
}

WallpaperResult PlasmaWallpaper::storeTiled(bool tiled)
{
    return run(tilingScript(tiled));
}

WallpaperResult PlasmaWallpaper::reapply()
{
    // The shell applies a script's settings as it ends: nothing is left to do.
    return {};
}
