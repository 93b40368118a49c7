/*
 * Builds the media frame: a panel holding the drawing picture, preloaded from a resource, and the
 * select and stop buttons. Both buttons reach the viewer window through viewer(), which makes it
 * once and hands it the picture and this frame's dots generator by reference, so the frame must
 * outlive the viewer.
 */
#include "media/MediaFrame.h"

#include "media/frmMshow.h"
#include "ui/Controls.h"
#include "ui/PictureBox.h"
#include "ui/Pictures.h"

#include <QImage>
#include <QPushButton>

MediaFrame::MediaFrame(const Platform& platform, QWidget* parent)
    : QGroupBox(parent)
    , m_platform(platform)
{
    Controls::setUpFrame(this, "Frame7", "Media control", 168, 2136, 2676, 1980);

    auto* panel = Controls::panel(this, "SSPanel3", 168, 288, 1968, 1464);

    // The dots are drawn in twips over the load-time picture, which clearing shows again.
    m_pctDisegno = new PictureBox(panel);
    Controls::place(m_pctDisegno, "pctDisegno", 216, 216, 1536, 1032);
    m_pctDisegno->setPicture(Pictures::readPng(QStringLiteral(":/pictures/bubbles.png")));

    auto* select = Controls::ellipsisButton(this, "cmdSelMedia", 2232, 1164);
    auto* stop = Controls::ellipsisButton(this, "cmdStopMedia", 2232, 1488);
    connect(select, &QPushButton::clicked, this, &MediaFrame::cmdSelMedia_Click);
    connect(stop, &QPushButton::clicked, this, &MediaFrame::cmdStopMedia_Click);
}

MediaFrame::~MediaFrame()
{
    // QPointer reads null once the viewer has been deleted elsewhere, so this delete then does
    // nothing.
    delete m_viewer;
}

frmMshow* MediaFrame::viewerIfMade() const
{
    return m_viewer;
}

frmMshow* MediaFrame::viewer()
{
    // The viewer is a window of its own, made when first needed.
    if (!m_viewer)
        m_viewer = new frmMshow(m_platform, m_pctDisegno, m_dots, window());
    return m_viewer;
}

void MediaFrame::AvviaSelezioneMedia()
{
    viewer()->switchOnSelection();
}

void MediaFrame::cmdSelMedia_Click()
{
    AvviaSelezioneMedia();
}

void MediaFrame::cmdStopMedia_Click()
{
    // Stop pressed before any selection still makes and loads the viewer, so the device exists to
    // take the command.
    viewer()->sendToDevice(QStringLiteral("close"));
}
