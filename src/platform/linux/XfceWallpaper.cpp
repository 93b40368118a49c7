/*
 * Reads and writes Xfce's backdrops through xfconf's D-Bus methods, each call blocking for up to
 * ten seconds. backdrops collects every backdrop base path under /backdrop with its image-style,
 * or makes one per monitor when there are none. storePicture and storeTiled walk that list and set
 * properties one at a time, stopping at the first failure. m_tiled carries a placement chosen by
 * storeTiled over to later pictures. failureOf turns bus errors into Italian messages.
 */
#include "platform/linux/XfceWallpaper.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QScreen>

namespace {

const QString kService = QStringLiteral("org.xfce.Xfconf");
const QString kPath = QStringLiteral("/org/xfce/Xfconf");
const QString kInterface = QStringLiteral("org.xfce.Xfconf");
const QString kChannel = QStringLiteral("xfce4-desktop");
const QString kImage = QStringLiteral("/last-image");
const QString kStyle = QStringLiteral("/image-style");
constexpr int kTimeoutMs = 10000;

WallpaperResult failureOf(const QDBusMessage& reply)
{
    const QString name = reply.errorName();
    // These bus errors, or a reply that is not an error at all, mean xfconf is absent or
    // unreachable. Any other error is xfconf refusing, and its own message is shown.
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
        || name == QLatin1String("org.freedesktop.DBus.Error.NoReply")
        || name == QLatin1String("org.freedesktop.DBus.Error.Disconnected")
        || name == QLatin1String("org.freedesktop.DBus.Error.NoServer") || name.isEmpty())
        return WallpaperResult::failure(
            QStringLiteral("Il servizio delle impostazioni di Xfce (xfconf) non risponde."));
    return WallpaperResult::failure(QStringLiteral("Xfce ha rifiutato la modifica (%1).").arg(reply.errorMessage()));
}

QVariant unwrap(const QVariant& value)
{
    // Values inside a{sv} can arrive wrapped in QDBusVariant. Unwrapping lets toInt read the
    // number.
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

XfceWallpaper::XfceWallpaper(QStringList monitors)
    : m_monitors(std::move(monitors))
{
}

WallpaperResult XfceWallpaper::setProperty(const QString& property, const QVariant& value)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("SetProperty"));
    // SetProperty takes the channel, the property and a variant. Wrapping the value in
    // QDBusVariant sends it as D-Bus type v.
    call << kChannel << property << QVariant::fromValue(QDBusVariant(value));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return failureOf(reply);
    return {};
}

WallpaperResult XfceWallpaper::backdrops(QList<Backdrop>& out)
{
    out.clear();
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetAllProperties"));
    call << kChannel << QStringLiteral("/backdrop");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        // A channel or folder that does not exist yet is an empty one.
        if (!reply.errorName().startsWith(QLatin1String("org.xfce.Xfconf.Error."))
            || !reply.errorName().contains(QLatin1String("NotFound")))
            return failureOf(reply);
    }

    // a{sv}: every property under /backdrop with its value.
    QMap<QString, QVariant> properties;
    const QDBusArgument map = reply.arguments().value(0).value<QDBusArgument>();
    map >> properties;
    QMap<QString, int> styles;
    // Chopping the suffix from a full key gives the backdrop base. For example,
    // …/workspace0/image-style = 2 gives base …/workspace0 with style 2, and a base with only
    // last-image gets -1. An image-style always replaces a -1, whatever the map's key order.
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        const QString& key = it.key();
        if (key.endsWith(kStyle))
            styles.insert(key.chopped(kStyle.size()), unwrap(it.value()).toInt());
        else if (key.endsWith(kImage) && !styles.contains(key.chopped(kImage.size())))
            styles.insert(key.chopped(kImage.size()), -1);
    }
    if (styles.isEmpty()) {
        // A desktop not set yet: the first workspace of each monitor, as xfdesktop names them.
        QStringList monitors = m_monitors;
        // qGuiApp is null outside a GUI application. There, with no names given, no backdrop
        // results, and storePicture reports that Xfce shows no screen.
        if (monitors.isEmpty() && qGuiApp) {
            for (const QScreen* screen : QGuiApplication::screens())
                monitors << screen->name();
        }
        for (const QString& monitor : std::as_const(monitors))
            styles.insert(QStringLiteral("/backdrop/screen0/monitor%1/workspace0").arg(monitor), -1);
    }
    // QMap iterates in key order, so backdrops come out sorted by base path.
    for (auto it = styles.cbegin(); it != styles.cend(); ++it)
        out.append({it.key(), it.value()});
    return {};
}

WallpaperResult XfceWallpaper::storePicture(const QByteArray& path)
{
    // xfdesktop keeps the path as text.
    if (!isTextName(path))
        return WallpaperResult::nameNotText(QStringLiteral("Xfce"));
    QList<Backdrop> all;
    if (WallpaperResult r = backdrops(all); !r.ok)
        return r;
    if (all.isEmpty())
        return WallpaperResult::failure(QStringLiteral("Xfce non indica alcuno schermo."));
    for (const Backdrop& b : std::as_const(all)) {
        // An empty path clears the wallpaper by setting style none on each backdrop and leaves
        // last-image as it was.
        if (path.isEmpty()) {
            if (WallpaperResult r = setProperty(b.base + kStyle, StyleNone); !r.ok)
                return r;
            continue;
        }
        if (WallpaperResult r = setProperty(b.base + kImage, QString::fromUtf8(path)); !r.ok)
            return r;
        // A backdrop showing no picture gets a placement; any other keeps its own, and one
        // never set keeps xfdesktop's default unless a placement was chosen in this run.
        if (b.style == StyleNone || (b.style < 0 && m_tiled)) {
            // For example, style 0 with m_tiled unset becomes centred (1), style -1 with m_tiled
            // true becomes tiled (2), and style 2 is left alone.
            const int style = m_tiled.value_or(false) ? StyleTiled : StyleCentred;
            if (WallpaperResult r = setProperty(b.base + kStyle, style); !r.ok)
                return r;
        }
    }
    return {};
}

WallpaperResult XfceWallpaper::storeTiled(bool tiled)
{
    QList<Backdrop> all;
    if (WallpaperResult r = backdrops(all); !r.ok)
        return r;
    // The choice is stored once the backdrops are read, before any write. That way a backdrop
    // skipped below, or a later picture, still gets it.
    m_tiled = tiled;
    for (const Backdrop& b : std::as_const(all)) {
        // Writing a placement here would make a backdrop set to show nothing show its last-image
        // again.
        if (b.style == StyleNone)
            continue; // no picture to place; the placement waits for the next one
        if (WallpaperResult r = setProperty(b.base + kStyle, tiled ? StyleTiled : StyleCentred); !r.ok)
            return r;
    }
    return {};
}

WallpaperResult XfceWallpaper::reapply()
{
    // xfdesktop redraws on each property change; only check that xfconf is still there.
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("ListChannels"));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return failureOf(reply);
    return {};
}
