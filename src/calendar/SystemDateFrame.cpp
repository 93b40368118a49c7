/*
 * Builds the frame's date panel and "..." button, writes the clock's date into the panel every 600
 * ms, and opens the date window on demand. The window is created on the first click and held in a
 * QPointer; it deletes itself when closed, so the pointer turns null and a later click builds a
 * new one, while a minimized window is only restored.
 */
#include "calendar/SystemDateFrame.h"

#include "calendar/CalendarDates.h"
#include "calendar/DatePanel.h"
#include "calendar/PosizionaCalendario.h"
#include "calendar/frmPopcal.h"
#include "platform/SystemClock.h"
#include "ui/Controls.h"
#include "ui/Twips.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

SystemDateFrame::SystemDateFrame(const Platform& platform, HintLine* hintLine, QWidget* parent)
    : QGroupBox(parent)
    , m_platform(platform)
    , m_hintLine(hintLine)
{
    Controls::setUpFrame(this, QStringLiteral("Frame8"), QStringLiteral("Data di sistema"), 3000, 396, 2676, 768);

    m_sspDataSistema = datePanel(this, QStringLiteral("sspDataSistema"), 168, 300, 2004, 252);
    m_cmdLanciaFormCal = Controls::ellipsisButton(this, QStringLiteral("cmdLanciaFormCal"), 2232, 300);
    Controls::setBackground(m_cmdLanciaFormCal, Colors::Grey);

    // The timer lies on the main window's tab; it runs from the window's load.
    m_tmrDataSistema = new QTimer(this);
    m_tmrDataSistema->setObjectName(QStringLiteral("tmrDataSistema"));
    m_tmrDataSistema->setInterval(600);
    connect(m_tmrDataSistema, &QTimer::timeout, this, &SystemDateFrame::tmrDataSistema_Timer);
    // The panel stays blank until the first timeout, 600 ms after construction.
    m_tmrDataSistema->start();

    connect(m_cmdLanciaFormCal, &QPushButton::clicked, this, &SystemDateFrame::cmdLanciaFormCal_Click);
}

frmPopcal* SystemDateFrame::dateWindow() const
{
    return m_dateWindow;
}

// Once the window has closed itself the QPointer is null, and the delete below does nothing.
SystemDateFrame::~SystemDateFrame()
{
    // The date window goes with the main window.
    delete m_dateWindow;
}

void SystemDateFrame::tmrDataSistema_Timer()
{
    m_sspDataSistema->setText(CalendarDates::shortDate(m_platform.clock->now().date()));
}

void SystemDateFrame::cmdLanciaFormCal_Click()
{
    // A minimized window is restored where it was, not moved.
    if (m_dateWindow && m_dateWindow->isMinimized()) {
        m_dateWindow->showNormal();
        return;
    }
    if (!m_dateWindow)
        m_dateWindow = new frmPopcal(m_platform, m_hintLine);

    // PosizionaCalendario works in twips: the main window's pixel geometry is scaled up to twips,
    // and the point it returns is turned back into pixels.
    const QRect main = window()->frameGeometry();
    const double tpp = Twips::perPixel();
    const QPoint at = PosizionaCalendario(
        QRect(qRound(main.x() * tpp), qRound(main.y() * tpp), qRound(main.width() * tpp), qRound(main.height() * tpp)));
    m_dateWindow->move(Twips::toPixels(at.x()), Twips::toPixels(at.y()));
    m_dateWindow->show();
    m_dateWindow->raise();
    m_dateWindow->activateWindow();
}
