#pragma once

#include "platform/Platform.h"
#include "platform/Wallpaper.h"

#include <QGroupBox>

class QCheckBox;
class QPlainTextEdit;

// Frame6 " Sfondi desk-top" on the "Altre Utility" tab: choose, remove, tile or centre
// the desktop wallpaper. The frame keeps nothing of its own: the settings are the desktop's,
// and it does not read them back.
class WallpaperFrame : public QGroupBox
{
    Q_OBJECT

public:
    WallpaperFrame(const Platform& platform, QWidget* parent = nullptr);

    // The dialog's filter: the bitmap entry first, then the pictures today's desktops show.
    static const QString PictureFilter;
    static constexpr int DialogFlags = 4096 + 2048 + 4; // file and folder must exist, no read-only box

    // The name to store for the exact name the dialog gave: without the spaces around it,
    // unless only the name with them is an existing file. Empty: nothing was chosen.
    static QByteArray chosenName(const QByteArray& exact);

private:
    void chooseWallpaper(); // cmdSelezionaWall
    void removeWallpaper(); // cmdNoWall
    void positionClicked(); // chkWallPos
    // Re-apply what is stored (AggiornaSfondo).
    WallpaperResult aggiornaSfondo();
    void tellFailure(const QString& what, const WallpaperResult& result);

    Platform m_platform;
    QCheckBox* m_position = nullptr;
    QPlainTextEdit* m_fileName = nullptr;
};
