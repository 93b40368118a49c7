/*
 * Builds the "Informazioni sistema" group with fixed control positions. Its three value labels are
 * filled from SysInfo only by refresh, which runs when called or when cmdAggiornaInf is clicked.
 * cmdSysInfo opens the detailed SystemInfoWindow, keeping at most one instance through m_details.
 */
#include "sysinfo/SysInfoFrame.h"

#include "sysinfo/SystemFacts.h"
#include "sysinfo/SystemInfoWindow.h"
#include "ui/Controls.h"

#include <QLabel>
#include <QPushButton>

namespace {
void setAutoSized(QLabel* label, const QString& text)
{
    // adjustSize after each setText lets the label grow to fit its text, since every control sits
    // at a fixed position.
    label->setText(text);
    label->adjustSize();
}
} // namespace

SysInfoFrame::SysInfoFrame(const Platform& platform, QWidget* parent)
    : QGroupBox(parent)
    , m_platform(platform)
{
    Controls::setUpFrame(this, "Frame10", "Informazioni sistema", 3000, 1248, 2676, 1188);
    m_version = Controls::label(this, "LblWinVersion", "Versione", 156, 288);
    Controls::label(this, "Label6", "Risoluzione:", 156, 492);
    m_resolution = Controls::label(this, "lblRisoluzione", "Label8", 1020, 492);
    Controls::label(this, "Label7", "Colori:", 168, 708);
    m_colours = Controls::label(this, "lblNumColori", "Label8", 660, 708);
    QPushButton* details = Controls::ellipsisButton(this, "cmdSysInfo", 2232, 396);
    QPushButton* update = Controls::ellipsisButton(this, "cmdAggiornaInf", 2232, 708);

    connect(details, &QPushButton::clicked, this, &SysInfoFrame::showDetails);
    connect(update, &QPushButton::clicked, this, &SysInfoFrame::refresh);
}

void SysInfoFrame::refresh()
{
    setAutoSized(m_version, SysInfo::VersioneWindows(*m_platform.os));
    setAutoSized(m_resolution, SysInfo::RisoluzioneSchermo(*m_platform.screen));
    // The colour count goes through coloursText, so the label shows text rather than the raw
    // number.
    setAutoSized(m_colours, SysInfo::coloursText(SysInfo::NumeroColori(*m_platform.screen)));
}

void SysInfoFrame::showDetails()
{
    // One overview at a time: a second click brings the open one forward.
    if (!m_details) {
        m_details = new SystemInfoWindow(m_platform, window());
        // WA_DeleteOnClose frees the window when the user closes it instead of keeping it hidden.
        m_details->setAttribute(Qt::WA_DeleteOnClose);
    }
    // show, raise and activateWindow together bring an already open window to the front and give
    // it focus, not only a new one.
    m_details->show();
    m_details->raise();
    m_details->activateWindow();
}
