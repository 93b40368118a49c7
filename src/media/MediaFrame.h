#pragma once

#include "media/RandomDots.h"
#include "platform/Platform.h"

#include <QGroupBox>

#include <QPointer>

class PictureBox;
class frmMshow;

// Frame7 "Media control" on the "Altre Utility" tab: the drawing picture pctDisegno in
// its panel and the buttons that pick a media file and stop playback.
class MediaFrame : public QGroupBox
{
    Q_OBJECT

public:
    MediaFrame(const Platform& platform, QWidget* parent = nullptr);
    ~MediaFrame() override;

    // Starts the selection of a media file: the viewer's file dialog opens.
    void AvviaSelezioneMedia();

    PictureBox* pctDisegno() const { return m_pctDisegno; }
    // The viewer window, made on first use; null before.
    frmMshow* viewerIfMade() const;

private:
    frmMshow* viewer();
    void cmdSelMedia_Click();
    void cmdStopMedia_Click();

    Platform m_platform;
    PictureBox* m_pctDisegno = nullptr;
    RandomDots m_dots;
    // Owned by the main window, as every window is; goes with this frame, which it draws on.
    QPointer<frmMshow> m_viewer;
};
