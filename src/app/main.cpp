#include "app/frmTime1.h"
#include "platform/ScreenMetrics.h"
#include "platform/WindowSystemChoice.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/X11Painting.h"
#include "ui/ClassicStyle.h"
#include "ui/QtTranslations.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLocale>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// Exit status for a command line the program does not understand, as the shell's own tools use it.
constexpr int BadUsage = 2;

// Asked for its help or its version, the program opens no window, so it answers without a display.
bool asksForTextOnly(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i)
        for (const char* option : {"-h", "--help", "--help-all", "-v", "--version"})
            if (std::strcmp(argv[i], option) == 0)
                return true;
    return false;
}

// The options after Qt has taken its own (-platform, -style, -reverse...): help, version, and
// nothing else. Returns the exit status when the program is to end here.
std::optional<int> handleCommandLine()
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Orologio con allarme, data e informazioni di sistema, rubrica e altre piccole utilità."));
    parser.addHelpOption();
    parser.addVersionOption();
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "pravento: %s\nPer l'elenco delle opzioni: pravento --help\n",
                     qPrintable(parser.errorText()));
        return BadUsage;
    }
    // Understood: Qt's own handling answers --help, --help-all (with Qt's options) and --version.
    parser.process(QCoreApplication::arguments());
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "pravento: argomento non previsto \"%s\"\nPer l'elenco delle opzioni: pravento --help\n",
                     qPrintable(parser.positionalArguments().constFirst()));
        return BadUsage;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char* argv[])
{
    // On Wayland the windows could not be placed nor kept on top: prefer X11 where the session
    // has it, unless the user chose a platform.
    QByteArray windowSystem = WindowSystemChoice::choose(WindowSystemChoice::current());
    if (asksForTextOnly(argc, argv) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        windowSystem = QByteArrayLiteral("offscreen");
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
    if (const std::optional<int> status = handleCommandLine())
        return *status;
    ClassicStyle::install();

    LinuxPlatform platform;
    Twips::setPerPixel(platform.context().screen->twipsPerPixelX());

    frmTime1 window(platform.context(), nullptr, frmTime1::Unseen::AfterTheFirstPaint);
    window.startUp();
    return QApplication::exec();
}
