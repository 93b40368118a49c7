// GIO first: its headers use the word Qt defines as a keyword.
#include "platform/linux/GioLibrary.h"

#include "platform/linux/GSettingsWallpaper.h"

#include <QFile>

// Handles is declared only in this file, so GIO's types stay out of the class header; open() fills
// it and the destructor releases what it holds.
struct GSettingsWallpaper::Handles
{
    const GioLibrary* gio = nullptr;
    GSettingsSchema* schema = nullptr;
    GSettings* settings = nullptr;
};

namespace {

// Returns the desktop name used in the Italian messages; an enum value outside the three cases
// gives an empty string.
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

// When m_handles is null, GIO was never loaded and nothing needs releasing; otherwise pending
// writes are synced before the settings object is dropped, so a last change still reaches the
// store.
GSettingsWallpaper::~GSettingsWallpaper()
{
    if (!m_handles)
        return;
    const GioLibrary& gio = *m_handles->gio;
    if (m_handles->settings) {
        gio.settings_sync();
        gio.object_unref(m_handles->settings);
    }
    if (m_handles->schema)
        gio.settings_schema_unref(m_handles->schema);
    delete m_handles;
}

// Returns the GSettings schema id for each desktop; an enum value outside the three cases gives an
// empty id, and then the lookup in open() fails.
QString GSettingsWallpaper::schemaId(Schema schema)
{
    switch (schema) {
    case Schema::Gnome: return QStringLiteral("org.gnome.desktop.background");
    case Schema::Cinnamon: return QStringLiteral("org.cinnamon.desktop.background");
    case Schema::Mate: return QStringLiteral("org.mate.background");
    }
    return {};
}

// Each public call goes through open(), so it is built to be called repeatedly. Once settings
// exist it returns at once. After a failed lookup or a rejected in-memory backend, Handles keeps
// the loaded table, and the next call repeats only the lookup.
WallpaperResult GSettingsWallpaper::open()
{
    if (m_handles && m_handles->settings)
        return {};
    if (!m_handles) {
        QString why;
        const GioLibrary* gio = GioLibrary::load(&why);
        if (!gio)
            return WallpaperResult::failure(
                QStringLiteral("Lo sfondo di %1 non si può cambiare: %2.").arg(desktopName(m_schema), why));
        m_handles = new Handles;
        m_handles->gio = gio;
    }
    const GioLibrary& gio = *m_handles->gio;
    const QByteArray id = schemaId(m_schema).toUtf8();
    GSettingsSchemaSource* source = gio.settings_schema_source_get_default();
    if (source)
        m_handles->schema = gio.settings_schema_source_lookup(source, id.constData(), TRUE);
    if (!m_handles->schema)
        return WallpaperResult::failure(
            QStringLiteral("Le impostazioni dello sfondo di %1 non sono installate (schema %2).")
                .arg(desktopName(m_schema), QString::fromUtf8(id)));
    // A null backend and a null path mean the default backend and the schema's own path.
    m_handles->settings = gio.settings_new_full(m_handles->schema, nullptr, nullptr);

    // Without a settings service GIO keeps writes in memory: the desktop would never see them.
    GSettingsBackend* backend = nullptr;
    // Reading the "backend" property hands back a reference of its own, which is why it is
    // released just below whether or not it is the memory backend.
    gio.object_get(m_handles->settings, "backend", &backend, nullptr);
    const bool inMemory = backend && qstrcmp(gio.type_name(G_OBJECT_TYPE(backend)), "GMemorySettingsBackend") == 0;
    if (backend)
        gio.object_unref(backend);
    // The settings object is freed and nulled, so open() does not report success on the next call
    // and builds it again.
    if (inMemory) {
        gio.object_unref(m_handles->settings);
        m_handles->settings = nullptr;
        return WallpaperResult::failure(
            QStringLiteral("Il servizio che conserva le impostazioni del desktop (dconf) non risponde."));
    }
    return {};
}

// Precondition: open() has succeeded, because it dereferences m_handles and its settings. An
// unwritable key and a refused write give the same failure, and the message names the key.
WallpaperResult GSettingsWallpaper::setString(const char* key, const QByteArray& value)
{
    const GioLibrary& gio = *m_handles->gio;
    if (!gio.settings_is_writable(m_handles->settings, key)
        || !gio.settings_set_string(m_handles->settings, key, value.constData()))
        return WallpaperResult::failure(QStringLiteral("%1 non accetta la modifica: l'impostazione «%2» è bloccata.")
                                            .arg(desktopName(m_schema), QString::fromLatin1(key)));
    return {};
}

WallpaperResult GSettingsWallpaper::storePicture(const QByteArray& path)
{
    if (WallpaperResult opened = open(); !opened.ok)
        return opened;
    const GioLibrary& gio = *m_handles->gio;

    // MATE keeps a path in a text setting; the others a URI, which escapes any byte.
    if (m_schema == Schema::Mate)
        return isTextName(path) ? setString("picture-filename", path)
                                : WallpaperResult::nameNotText(desktopName(m_schema));

    // An empty path stays an empty URI and is written as is, which clears the picture.
    QByteArray uri; // none: an empty URI
    if (!path.isEmpty()) {
        // The file's own bytes, escaped: spaces, quotes, newlines, accents and bytes that are
        // not text survive.
        GError* error = nullptr;
        gchar* escaped = gio.filename_to_uri(path.constData(), nullptr, &error);
        if (!escaped) {
            // The error can be null, and then the message inside the parentheses is empty.
            const QString why = QString::fromUtf8(error ? error->message : "");
            gio.clear_error(&error);
            return WallpaperResult::failure(QStringLiteral("Il percorso del file non è valido (%1).").arg(why));
        }
        uri = escaped;
        gio.free(escaped);
    }
    if (WallpaperResult r = setString("picture-uri", uri); !r.ok)
        return r;
    // Since GNOME 42 the dark style shows its own picture: set both, or a user in dark mode sees no change.
    if (gio.settings_schema_has_key(m_handles->schema, "picture-uri-dark"))
        return setString("picture-uri-dark", uri);
    // Schemas without the dark key, such as Cinnamon's, stop after the single key.
    return {};
}

// "wallpaper" repeats the picture across the screen, and "centered" shows it once in the middle.
WallpaperResult GSettingsWallpaper::storeTiled(bool tiled)
{
    if (WallpaperResult opened = open(); !opened.ok)
        return opened;
    return setString("picture-options", tiled ? QByteArrayLiteral("wallpaper") : QByteArrayLiteral("centered"));
}

// The sync blocks until the writes made by the store calls have reached the settings backend, so
// the change outlives the program.
WallpaperResult GSettingsWallpaper::reapply()
{
    if (WallpaperResult opened = open(); !opened.ok)
        return opened;
    m_handles->gio->settings_sync();
    return {};
}
