#include "app/frmTime1.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/ScreenMetrics.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pravento"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    QApplication::setDesktopFileName(QStringLiteral("pravento"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));

    LinuxPlatform platform;
    Twips::setPerPixel(platform.context().screen->twipsPerPixelX());

    frmTime1 window(platform.context());
    window.startUp();
    return QApplication::exec();
}
