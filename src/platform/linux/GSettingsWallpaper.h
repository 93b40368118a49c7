#pragma once

#include "platform/Wallpaper.h"

// The wallpaper of the desktops that keep it in GSettings: GNOME (and Ubuntu, Budgie,
// Pantheon, which read GNOME's schema), Cinnamon and MATE. A store writes the keys; the
// desktop watches them and redraws, and reapply() waits until the writes have reached the
// settings store so that the change is seen and kept.
class GSettingsWallpaper : public Wallpaper
{
public:
    enum class Schema {
        Gnome,    // org.gnome.desktop.background: picture-uri, picture-uri-dark
        Cinnamon, // org.cinnamon.desktop.background: picture-uri
        Mate,     // org.mate.background: picture-filename (a path, not a URI)
    };

    explicit GSettingsWallpaper(Schema schema);
    ~GSettingsWallpaper() override;
    GSettingsWallpaper(const GSettingsWallpaper&) = delete;
    GSettingsWallpaper& operator=(const GSettingsWallpaper&) = delete;

    WallpaperResult storePicture(const QByteArray& path) override;
    WallpaperResult storeTiled(bool tiled) override;
    WallpaperResult reapply() override;

    static QString schemaId(Schema schema);

private:
    WallpaperResult open();
    WallpaperResult setString(const char* key, const QByteArray& value);

    Schema m_schema;
    struct Handles;
    Handles* m_handles = nullptr; // made at the first call: start-up does not touch GSettings
};
