#include "app/CommandLine.h"
#include "app/frmTime1.h"
#include "platform/ScreenMetrics.h"
#include "platform/WindowSystemChoice.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/X11Painting.h"
#include "ui/ClassicStyle.h"
#include "ui/QtTranslations.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QLocale>

#include <cstdio>

int main(int argc, char* argv[])
{
    // The command line is read before Qt is started, so that it is answered without a display.
    const CommandLine::Outcome commandLine = CommandLine::read(argc, argv, CommandLine::userLanguage());
    if (commandLine.action != CommandLine::Outcome::Run) {
        std::fputs(commandLine.text.c_str(), commandLine.action == CommandLine::Outcome::Answer ? stdout : stderr);
        return commandLine.status;
    }

    // On Wayland the windows could not be placed nor kept on top: prefer X11 where the session
    // has it, unless the user chose a platform. An X11 display named on the command line is X11.
    QByteArray windowSystem = WindowSystemChoice::choose(WindowSystemChoice::current());
    if (commandLine.namesDisplay && !commandLine.namesPlatform && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        windowSystem = QByteArrayLiteral("xcb");
    if (!windowSystem.isEmpty())
        qputenv("QT_QPA_PLATFORM", windowSystem);
    const X11Painting::Choice painting = X11Painting::before();
    QApplication app(argc, argv);
    // Programs started from here (the help viewer, a browser) make their own choice.
    if (!windowSystem.isEmpty())
        qunsetenv("QT_QPA_PLATFORM");
    X11Painting::after(painting);

    QApplication::setApplicationName(QStringLiteral("Pravento"));
    QApplication::setApplicationVersion(QStringLiteral(PRAVENTO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral(PRAVENTO_APP_ID));
    QtTranslations::install(QLocale());
    ClassicStyle::install();

    LinuxPlatform platform;
    Twips::setPerPixel(platform.context().screen->twipsPerPixelX());

    frmTime1 window(platform.context(), nullptr, frmTime1::Unseen::AfterTheFirstPaint);
    window.startUp();
    return QApplication::exec();
}
