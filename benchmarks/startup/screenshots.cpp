// Writes a picture of each tab of the main window, as the user sees it after start-up,
// into the folder given as the first argument.
#include "app/frmTime1.h"
#include "app/TabControl.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/ScreenMetrics.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTimer>
#include <QStyleFactory>
#include <QTest>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));

    LinuxPlatform platform;
    Twips::setPerPixel(platform.context().screen->twipsPerPixelX());
    frmTime1 window(platform.context());
    // The About window greets the user at start-up; close it as the user would.
    QTimer::singleShot(800, [] {
        if (QWidget* about = QApplication::activeModalWidget())
            if (auto* close = about->findChild<QPushButton*>(QStringLiteral("CmdChiudi")))
                close->click();
    });
    window.startUp();
    QTest::qWait(1500); // let the clock tick once

    auto* tabs = window.findChild<TabControl*>(QStringLiteral("SSTab1"));
    const QStringList names{QStringLiteral("sistema"), QStringLiteral("rubrica"), QStringLiteral("altre-utility")};
    for (int i = 0; i < names.size(); ++i) {
        tabs->setCurrentIndex(i);
        QTest::qWait(50);
        const QString path = out.filePath(names.at(i) + QStringLiteral(".png"));
        if (!window.grab().save(path))
            return 1;
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}
