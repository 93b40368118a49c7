#include "app/frmTime1.h"
#include "platform/Texts.h"

#include "addressbook/AddressBookFrame.h"
#include "app/MainHints.h"
#include "app/TabControl.h"
#include "app/frmAbout.h"
#include "calendar/SystemDateFrame.h"
#include "cipher/CipherFrame.h"
#include "clock/AlarmFrame.h"
#include "clock/SecondTicker.h"
#include "clock/TimeSettingsFrame.h"
#include "media/MediaFrame.h"
#include "platform/CurrentDirectory.h"
#include "platform/HelpViewer.h"
#include "platform/ScreenMetrics.h"
#include "sysinfo/DiskSpaceFrame.h"
#include "sysinfo/SysInfoFrame.h"
#include "ui/Controls.h"
#include "ui/HintLine.h"
#include "ui/Pictures.h"
#include "ui/Twips.h"
#include "ui/WindowPlacement.h"
#include "wallpaper/WallpaperFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

const QString frmTime1::Caption = Texts::ProductTitle;

frmTime1::frmTime1(const Platform& platform, QWidget* parent, Unseen unseen)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                              | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_platform(platform)
{
    setObjectName(QStringLiteral("frmTime1"));
    setWindowTitle(Caption);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(Twips::toPixels(5868), Twips::toPixels(5328));
    Controls::setBackground(client, Colors::Grey);
    Controls::setForeground(client, Colors::DarkGrey);
    setCentralWidget(client);

    buildMenu();
    buildBottomPanel(client);
    m_hintLine = new HintLine(m_hint, this);
    m_tabs = new TabControl({QStringLiteral("Sistema "), QStringLiteral("Rubrica"), QStringLiteral("Altre Utility")},
                            Fonts::small(), client);
    Controls::setForeground(m_tabs, Qt::black);
    Controls::place(m_tabs, QStringLiteral("SSTab1"), 0, 0, 5868, 4320);
    connect(m_tabs, &TabControl::clicked, this, &frmTime1::SSTab1_Click);
    buildSystemTab(m_tabs->page(0));
    m_hintLine->watch(this, MainHints::table(), MainHints::silentControls());
    if (unseen == Unseen::WithTheWindow)
        buildUnseen();

    m_timer1 = new SecondTicker(m_platform.clock, *m_platform.timers, this);
    connect(m_timer1, &SecondTicker::tick, this, &frmTime1::Timer1_Timer);
    // The continuous alarm stops the clock's timer while it rings.
    connect(m_alarm, &AlarmFrame::timer1Enabled, m_timer1, &SecondTicker::setEnabled);

    adjustSize();
    setFixedSize(sizeHint());
}

frmTime1::~frmTime1() = default;

void frmTime1::buildMenu()
{
    QMenu* guide = menuBar()->addMenu(QStringLiteral("&Guida"));
    guide->setObjectName(QStringLiteral("mnuGuida"));
    QAction* contents = guide->addAction(QStringLiteral("&Sommario"), this, &frmTime1::mnuSommario_Click);
    contents->setObjectName(QStringLiteral("mnuSommario"));
    guide->addSeparator();
    QAction* about = guide->addAction(QStringLiteral("&About"), this, &frmTime1::mnuAbout_Click);
    about->setObjectName(QStringLiteral("mnuAbout"));
}

void frmTime1::buildBottomPanel(QWidget* client)
{
    QFrame* panel = Controls::panel(client, QStringLiteral("SSPanel2"), 24, 4320, 5844, 996);
    // The panel runs to the window's right edge: that edge is rounded to pixels, not its width,
    // which rounded on its own put the edge one pixel past the window.
    panel->resize(Twips::toPixels(24 + 5844) - panel->x(), panel->height());
    QGroupBox* frame = Controls::frame(panel, QStringLiteral("Frame5"), QString(), 168, 108, 5496, 684);

    QPushButton* reduce = Controls::button(frame, QStringLiteral("cmdRiduci"), QStringLiteral("R"), 180, 252, 252, 252);
    Controls::setBackground(reduce, Colors::Grey);
    connect(reduce, &QPushButton::clicked, this, &frmTime1::cmdRiduci_Click);

    m_hint = Controls::label(frame, QStringLiteral("lblFumetto"), QString(), 504, 252, 4476, 252);
    m_hint->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Controls::setBackground(m_hint, Colors::Grey);
    Controls::setForeground(m_hint, Colors::Maroon);

    QPushButton* exit = Controls::button(frame, QStringLiteral("cmdChiudi"), QStringLiteral("E"), 5052, 252, 252, 252);
    Controls::setBackground(exit, Colors::Grey);
    connect(exit, &QPushButton::clicked, this, &frmTime1::cmdChiudi_Click);
}

void frmTime1::buildSystemTab(QWidget* page)
{
    m_timeSettings = new TimeSettingsFrame(m_platform, page);
    m_alarm = new AlarmFrame(m_platform, page);
    new SystemDateFrame(m_platform, m_hintLine, page);
    m_sysInfo = new SysInfoFrame(m_platform, page);
    m_diskSpace = new DiskSpaceFrame(m_platform, page);
}

// Built last either way, their controls come after the first tab's in the focus order.
void frmTime1::buildUnseen()
{
    if (m_unseenBuilt)
        return;
    m_unseenBuilt = true;
    setWindowIcon(Pictures::windowIcon());
    buildAddressBookTab(m_tabs->page(1));
    buildUtilityTab(m_tabs->page(2));
    for (int i : {1, 2})
        m_hintLine->watch(m_tabs->page(i), MainHints::table(), MainHints::silentControls());
}

void frmTime1::buildAddressBookTab(QWidget* page)
{
    new AddressBookFrame(m_platform, page);
}

void frmTime1::buildUtilityTab(QWidget* page)
{
    new WallpaperFrame(m_platform, page);
    new MediaFrame(m_platform, page);
    m_cipher = new CipherFrame(m_platform, page);

    QLabel* picture = Pictures::image(page, QStringLiteral("Img3"), QStringLiteral(":/pictures/img3.svg"), 3828, 2568,
                                      744, 744);
    picture->setAccessibleName(QStringLiteral("Pravento"));

    QLabel* farewell = Controls::label(page, QStringLiteral("Label8"), QStringLiteral("Arrivederci a presto !"), 3228,
                                       3720, 2232, 240);
    farewell->setFont(Fonts::sansSerif(9.6, true, true));
    farewell->setAlignment(Qt::AlignCenter);
    Controls::setForeground(farewell, Colors::Red);
}

void frmTime1::startUp()
{
    m_alarm->prepareDevice();
    WindowPlacement::centre(this, *m_platform.screen, *m_platform.timers);
    show();
    waitForFirstPaint();
    buildUnseen(); // before the user's first key or click is handled
    m_directoryAvvio = m_platform.currentDirectory->get();
    m_alarm->setSoundPath(AlarmFrame::defaultSoundPath(m_directoryAvvio));
    showAbout();
    m_timeSettings->resetAlarmFields();
    m_diskSpace->refresh();
    m_sysInfo->refresh();
    m_cipher->resetSelection();
}

namespace {
// Ends a loop once the watched widget has been painted and the work posted meanwhile is done.
class FirstPaintWatch : public QObject
{
public:
    explicit FirstPaintWatch(QEventLoop* loop)
        : m_loop(loop)
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            QTimer::singleShot(0, m_loop, &QEventLoop::quit);
        }
        return false;
    }

private:
    QEventLoop* m_loop;
    bool m_painted = false;
};
} // namespace

// The main window is on the screen before the About window is built over it: what is drawn
// first is the window the user came for. A window the system never shows (started on a hidden
// desktop) holds the About window back one second at most. Keys and clicks wait meanwhile, as
// they would while the About window is being built.
void frmTime1::waitForFirstPaint()
{
    QEventLoop loop;
    FirstPaintWatch watch(&loop);
    centralWidget()->installEventFilter(&watch);
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    centralWidget()->removeEventFilter(&watch);
}

void frmTime1::showAbout()
{
    QWidget* before = focusWidget();
    frmAbout about(m_platform, this);
    CentraAbout(&about);
    about.exec(); // modal: the timers go on meanwhile
    // The focus goes back to the control on the current tab that had it, or else to the tab's
    // first control: never to "R" or "E", where the next Space would minimise or end the program.
    QWidget* page = m_tabs->page(m_tabs->currentIndex());
    if (before && page->isAncestorOf(before) && before->isVisible() && before->isEnabled())
        before->setFocus(Qt::OtherFocusReason);
    else
        m_tabs->focusFirstControl();
}

void frmTime1::CentraAbout(QWidget* window) const
{
    // The main window's outer corner, read when the window's own frame is known too.
    QPointer<const frmTime1> main(this);
    WindowPlacement::keepPlaced(window, *m_platform.timers,
                                [main, window] { return main ? main->pos() : window->pos(); });
}

void frmTime1::Timer1_Timer(const QDateTime& now)
{
    // Returns when a ringing it started is over.
    m_alarm->tick(now, m_timeSettings->alarmTime());
    m_timeSettings->showClock(now.time());
}

void frmTime1::SSTab1_Click(int)
{
    m_platform.currentDirectory->set(m_directoryAvvio);
}

void frmTime1::cmdRiduci_Click()
{
    setWindowState(windowState() | Qt::WindowMinimized);
}

void frmTime1::cmdChiudi_Click()
{
    m_alarm->closeDevice();
    m_exiting = true;
    close();
    QApplication::exit(0);
}

void frmTime1::closeEvent(QCloseEvent* event)
{
    // The title bar's close box ends the program as "E" does: a program left running with
    // no main window would be of no use to anyone.
    if (!m_exiting) {
        m_exiting = true;
        m_alarm->closeDevice();
        QApplication::exit(0);
    }
    event->accept();
}

void frmTime1::mnuSommario_Click()
{
    m_platform.help->showContents(QStringLiteral("Pravent1.hlp"), this);
}

void frmTime1::mnuAbout_Click()
{
    showAbout();
}
