/*
 * Shows the help's HTML pages in one window that is built once and then reused. showContents finds
 * the page with locate, which tries each search folder in order for the help file's base name with
 * ".html". It then either builds the window with createWindow or points the open window's browser
 * at the new page. The window deletes itself when closed, and m_window, a QPointer, turns null
 * then, so the next call builds a fresh one.
 */
#include "platform/linux/LinuxHelpViewer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Builds a parentless top-level window with a text browser and Home, Back and Forward buttons;
// contents is the local path of the first page. Links that leave the help open in the desktop's
// own browser.
QWidget* createWindow(const QString& contents)
{
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("helpViewer"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Guida di Pravento"));
    window->resize(620, 520);

    auto* browser = new QTextBrowser(window);
    browser->setObjectName(QStringLiteral("helpBrowser"));
    browser->setOpenExternalLinks(true);
    auto* home = new QPushButton(QStringLiteral("Sommario"), window);
    auto* back = new QPushButton(QStringLiteral("< Indietro"), window);
    auto* forward = new QPushButton(QStringLiteral("Avanti >"), window);
    // Both start disabled; the browser's backwardAvailable and forwardAvailable signals enable
    // them as its history grows.
    back->setEnabled(false);
    forward->setEnabled(false);
    QObject::connect(home, &QPushButton::clicked, browser, &QTextBrowser::home);
    QObject::connect(back, &QPushButton::clicked, browser, &QTextBrowser::backward);
    QObject::connect(forward, &QPushButton::clicked, browser, &QTextBrowser::forward);
    QObject::connect(browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    QObject::connect(browser, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
    // On each page change the window takes the page's HTML title, or the fixed help title when the
    // page has none.
    QObject::connect(browser, &QTextBrowser::sourceChanged, window, [window, browser] {
        const QString title = browser->documentTitle();
        window->setWindowTitle(title.isEmpty() ? QStringLiteral("Guida di Pravento") : title);
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(home);
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(window);
    layout->addLayout(buttons);
    layout->addWidget(browser);

    // Set after the connections, so the first page's title already reaches the window through
    // sourceChanged.
    browser->setSource(QUrl::fromLocalFile(contents));
    return window;
}

} // namespace

LinuxHelpViewer::LinuxHelpViewer(QStringList searchDirs)
    : m_searchDirs(std::move(searchDirs))
{
}

LinuxHelpViewer::~LinuxHelpViewer()
{
    // Deleting a null pointer does nothing, so a window the user already closed is not deleted
    // again.
    delete m_window;
}

QStringList LinuxHelpViewer::defaultSearchDirs()
{
    const QString programDir = QCoreApplication::applicationDirPath();
    // Searched in this order: beside the program, in the share folder relative to the program,
    // then in the data folder fixed at build time.
    return {programDir + QStringLiteral("/help"), programDir + QStringLiteral("/../share/pravento/help"),
            QStringLiteral(PRAVENTO_DATA_DIR "/help")};
}

QString LinuxHelpViewer::locate(const QString& helpFile) const
{
    // Only the base name counts: "docs/Name.hlp" and "Name.chm" both look for "Name.html", and
    // "a.b.hlp" looks for "a.b.html". The first folder that has the page wins, and its canonical
    // path has symlinks resolved.
    const QString page = QFileInfo(helpFile).completeBaseName() + QStringLiteral(".html");
    for (const QString& dir : m_searchDirs) {
        const QFileInfo candidate(QDir(dir).filePath(page));
        if (candidate.isFile())
            return candidate.canonicalFilePath();
    }
    return {};
}

void LinuxHelpViewer::showContents(const QString& helpFile, QWidget* owner)
{
    const QString contents = locate(helpFile);
    if (contents.isEmpty()) {
        QMessageBox::warning(owner, QStringLiteral("Guida di Pravento"),
                             QStringLiteral("Impossibile trovare il file della guida \"%1\".\n"
                                            "Il file potrebbe essere stato spostato o eliminato: "
                                            "reinstallare il programma per ripristinarlo.")
                                 .arg(helpFile));
        return;
    }
    // Icon and position are chosen only when the window is built; an open window keeps where it is
    // and just loads the new page.
    if (!m_window) {
        m_window = createWindow(contents);
        // The program's own icon, and the middle of the screen the program is on; the user may
        // move it from there, and it stays where it was put.
        const QWidget* main = owner ? owner->window() : nullptr;
        m_window->setWindowIcon(main ? main->windowIcon() : QApplication::windowIcon());
        QScreen* screen = main ? main->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            const QRect area = screen->availableGeometry();
            // Centred in the screen's free area: an area at 0,0 of 1920x1040 with the 620x520
            // window gives 650, 260.
            m_window->move(area.x() + (area.width() - m_window->width()) / 2,
                           area.y() + (area.height() - m_window->height()) / 2);
        }
    } else if (auto* browser = m_window->findChild<QTextBrowser*>())
        browser->setSource(QUrl::fromLocalFile(contents));
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}
