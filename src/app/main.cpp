#include "app/frmTime1.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/ScreenMetrics.h"
#include "platform/WindowSystemChoice.h"
#include "ui/ClassicStyle.h"
#include "ui/QtTranslations.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QLocale>

int main(int argc, char* argv[])
{
    // On Wayland the windows could not be placed nor kept on top: prefer X11 where the session
    // has it, unless the user chose a platform.
    const QByteArray windowSystem = WindowSystemChoice::choose(WindowSystemChoice::current());
    if (!windowSystem.isEmpty())
        qputenv("QT_QPA_PLATFORM", windowSystem);
    QApplication app(argc, argv);
    // Programs started from here (the help viewer, a browser) make their own choice.
    if (!windowSystem.isEmpty())
        qunsetenv("QT_QPA_PLATFORM");

    QApplication::setApplicationName(QStringLiteral("Pravento"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    QApplication::setDesktopFileName(QStringLiteral("pravento"));
    QtTranslations::install(QLocale());
    ClassicStyle::install();

    LinuxPlatform platform;
    Twips::setPerPixel(platform.context().screen->twipsPerPixelX());

    frmTime1 window(platform.context());
    window.startUp();
    return QApplication::exec();
}
