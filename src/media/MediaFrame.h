#pragma once

#include <QGroupBox>

struct Platform;

// Frame7 "Media control" on the "Altre Utility" tab: the drawing picture pctDisegno in
// its panel and the buttons that pick a media file and stop playback.
class MediaFrame : public QGroupBox
{
    Q_OBJECT

public:
    MediaFrame(const Platform& platform, QWidget* parent = nullptr);
};
