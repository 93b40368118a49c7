// Writes a picture of every window of the program, as the user sees it, into the folder given
// as the first argument: the main window's three tabs, the About window, the date window with
// its calendar open, the password window, the text viewer, the system information, the help,
// a message box and a file dialog.
#include "app/TabControl.h"
#include "app/frmTime1.h"
#include "calendar/clsComboCal.h"
#include "calendar/frmPopcal.h"
#include "cipher/frmPassword.h"
#include "cipher/frmView.h"
#include "platform/Dialogs.h"
#include "platform/ScreenMetrics.h"
#include "platform/linux/LinuxHelpViewer.h"
#include "platform/linux/LinuxPlatform.h"
#include "sysinfo/SystemInfoWindow.h"
#include "ui/ClassicStyle.h"
#include "ui/QtTranslations.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

QDir g_out;
int g_failures = 0;

void save(QWidget* window, const QString& name)
{
    QTest::qWait(100); // let it paint
    const QString path = g_out.filePath(name + QStringLiteral(".png"));
    if (!window || !window->grab().save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        ++g_failures;
        return;
    }
    std::printf("%s\n", qPrintable(path));
}

// Photographs the next modal window as soon as it is up, then closes it with `close`.
void whenModal(const QString& name, std::function<void(QWidget*)> close)
{
    QTimer::singleShot(300, [name, close] {
        QWidget* modal = QApplication::activeModalWidget();
        save(modal, name);
        if (modal)
            close(modal);
    });
}

QWidget* topLevel(const QString& objectName)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == objectName && w->isVisible())
            return w;
    return nullptr;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QtTranslations::install(QLocale());
    ClassicStyle::install();
    g_out = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));

    LinuxPlatform platform;
    const Platform context = platform.context();
    Twips::setPerPixel(context.screen->twipsPerPixelX());
    frmTime1 window(context);
    // The About window greets the user at start-up; close it as the user would.
    whenModal(QStringLiteral("about"), [](QWidget* about) {
        if (auto* close = about->findChild<QPushButton*>(QStringLiteral("CmdChiudi")))
            close->click();
    });
    window.startUp();
    QTest::qWait(2000); // let the clock tick

    auto* tabs = window.findChild<TabControl*>(QStringLiteral("SSTab1"));
    const QStringList names{QStringLiteral("sistema"), QStringLiteral("rubrica"), QStringLiteral("altre-utility")};
    for (int i = 0; i < names.size(); ++i) {
        tabs->setCurrentIndex(i);
        save(&window, names.at(i));
    }
    tabs->setCurrentIndex(0);

    // The date window, its calendar dropped down.
    window.findChild<QPushButton*>(QStringLiteral("cmdLanciaFormCal"))->click();
    if (auto* popcal = qobject_cast<frmPopcal*>(topLevel(QStringLiteral("frmPopcal")))) {
        QTest::qWait(700); // the window's timer shows the system date
        popcal->comboCal().ButtonClick();
        save(popcal, QStringLiteral("data"));
        popcal->close();
    } else {
        ++g_failures;
    }

    {
        frmPassword password(context, &window);
        password.show();
        password.findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText(QStringLiteral("segreto"));
        save(&password, QStringLiteral("password"));
    }
    {
        frmView view(context, &window);
        QTemporaryDir folder;
        QFile letter(folder.filePath(QStringLiteral("lettera.txt")));
        if (letter.open(QIODevice::WriteOnly))
            letter.write("Caro Marco,\r\nti scrivo per ricordarti la cena di sabato alle otto.\r\n"
                         "Porta il vino, al resto pensiamo noi.\r\n\r\nA presto,\r\nGiulia\r\n");
        letter.close();
        view.open(QFile::encodeName(letter.fileName()));
        view.show();
        save(&view, QStringLiteral("visualizza"));
    }
    {
        SystemInfoWindow info(context, &window);
        info.reload();
        info.show();
        save(&info, QStringLiteral("informazioni-sistema"));
    }

    // The help as the source tree has it (the built benchmarks have no copy beside them).
    LinuxHelpViewer help({QStringLiteral(PRAVENTO_SOURCE_DIR "/resources/help")});
    help.showContents(QStringLiteral("Pravent1.hlp"), &window);
    if (QWidget* help = topLevel(QStringLiteral("helpViewer"))) {
        save(help, QStringLiteral("guida"));
        help->close();
    } else {
        ++g_failures;
    }

    whenModal(QStringLiteral("messaggio"), [](QWidget* box) { box->close(); });
    context.dialogs->messageBox(&window, QStringLiteral("Si vuole veramente cambiare l'ora di sistema ?"),
                                MsgStyle::YesNoQuestion, window.windowTitle());

    whenModal(QStringLiteral("apri-file"), [](QWidget* dialog) { dialog->close(); });
    OpenFileRequest request;
    request.title = QStringLiteral("Seleziona file");
    request.filter = QStringLiteral("Tutti i file (*.*)|*.*");
    request.initialDir = QDir::homePath();
    context.dialogs->openFile(&window, request);

    return g_failures == 0 ? 0 : 1;
}
