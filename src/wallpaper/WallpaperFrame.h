#pragma once

#include <QGroupBox>

struct Platform;

// Frame6 " Sfondi desk-top" on the "Altre Utility" tab: choose, remove, tile or centre
// the desktop wallpaper.
class WallpaperFrame : public QGroupBox
{
    Q_OBJECT

public:
    WallpaperFrame(const Platform& platform, QWidget* parent = nullptr);
};
