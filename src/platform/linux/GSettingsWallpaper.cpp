// GIO first: its headers use the word Qt defines as a keyword.
#include <gio/gio.h>

#include "platform/linux/GSettingsWallpaper.h"

#include <QFile>

struct GSettingsWallpaper::Handles
{
    GSettingsSchema* schema = nullptr;
    GSettings* settings = nullptr;
};

namespace {

QString desktopName(GSettingsWallpaper::Schema schema)
{
    switch (schema) {
    case GSettingsWallpaper::Schema::Gnome: return QStringLiteral("GNOME");
    case GSettingsWallpaper::Schema::Cinnamon: return QStringLiteral("Cinnamon");
    case GSettingsWallpaper::Schema::Mate: return QStringLiteral("MATE");
    }
    return {};
}

} // namespace

GSettingsWallpaper::GSettingsWallpaper(Schema schema)
    : m_schema(schema)
{
}

GSettingsWallpaper::~GSettingsWallpaper()
{
    if (!m_handles)
        return;
    if (m_handles->settings) {
        g_settings_sync();
        g_object_unref(m_handles->settings);
    }
    if (m_handles->schema)
        g_settings_schema_unref(m_handles->schema);
    delete m_handles;
}

QString GSettingsWallpaper::schemaId(Schema schema)
{
    switch (schema) {
    case Schema::Gnome: return QStringLiteral("org.gnome.desktop.background");
    case Schema::Cinnamon: return QStringLiteral("org.cinnamon.desktop.background");
    case Schema::Mate: return QStringLiteral("org.mate.background");
    }
    return {};
}

WallpaperResult GSettingsWallpaper::open()
{
    if (m_handles && m_handles->settings)
        return {};
    if (!m_handles)
        m_handles = new Handles;
    const QByteArray id = schemaId(m_schema).toUtf8();
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (source)
        m_handles->schema = g_settings_schema_source_lookup(source, id.constData(), TRUE);
    if (!m_handles->schema)
        return WallpaperResult::failure(
            QStringLiteral("Le impostazioni dello sfondo di %1 non sono installate (schema %2).")
                .arg(desktopName(m_schema), QString::fromUtf8(id)));
    m_handles->settings = g_settings_new_full(m_handles->schema, nullptr, nullptr);

    // Without a settings service GIO keeps writes in memory: the desktop would never see them.
    GSettingsBackend* backend = nullptr;
    g_object_get(m_handles->settings, "backend", &backend, nullptr);
    const bool inMemory = backend && qstrcmp(G_OBJECT_TYPE_NAME(backend), "GMemorySettingsBackend") == 0;
    if (backend)
        g_object_unref(backend);
    if (inMemory) {
        g_object_unref(m_handles->settings);
        m_handles->settings = nullptr;
        return WallpaperResult::failure(
            QStringLiteral("Il servizio che conserva le impostazioni del desktop (dconf) non risponde."));
    }
    return {};
}

WallpaperResult GSettingsWallpaper::setString(const char* key, const QByteArray& value)
{
    if (!g_settings_is_writable(m_handles->settings, key)
        || !g_settings_set_string(m_handles->settings, key, value.constData()))
        return WallpaperResult::failure(QStringLiteral("%1 non accetta la modifica: l'impostazione «%2» è bloccata.")
                                            .arg(desktopName(m_schema), QString::fromLatin1(key)));
    return {};
}

WallpaperResult GSettingsWallpaper::storePicture(const QByteArray& path)
{
    if (WallpaperResult opened = open(); !opened.ok)
        return opened;

    // MATE keeps a path in a text setting; the others a URI, which escapes any byte.
    if (m_schema == Schema::Mate)
        return isTextName(path) ? setString("picture-filename", path)
                                : WallpaperResult::nameNotText(desktopName(m_schema));

    QByteArray uri; // none: an empty URI
    if (!path.isEmpty()) {
        // The file's own bytes, escaped: spaces, quotes, newlines, accents and bytes that are
        // not text survive.
        GError* error = nullptr;
        gchar* escaped = g_filename_to_uri(path.constData(), nullptr, &error);
        if (!escaped) {
            const QString why = QString::fromUtf8(error ? error->message : "");
            g_clear_error(&error);
            return WallpaperResult::failure(QStringLiteral("Il percorso del file non è valido (%1).").arg(why));
        }
        uri = escaped;
        g_free(escaped);
    }
    if (WallpaperResult r = setString("picture-uri", uri); !r.ok)
        return r;
    // Since GNOME 42 the dark style shows its own picture: set both, or a user in dark mode sees no change.
    if (g_settings_schema_has_key(m_handles->schema, "picture-uri-dark"))
        return setString("picture-uri-dark", uri);
    return {};
}

WallpaperResult GSettingsWallpaper::storeTiled(bool tiled)
{
    if (WallpaperResult opened = open(); !opened.ok)
        return opened;
    return setString("picture-options", tiled ? QByteArrayLiteral("wallpaper") : QByteArrayLiteral("centered"));
}

WallpaperResult GSettingsWallpaper::reapply()
{
    if (WallpaperResult opened = open(); !opened.ok)
        return opened;
    g_settings_sync();
    return {};
}
