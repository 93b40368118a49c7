#pragma once

#include "platform/Platform.h"

#include <QGroupBox>

class QComboBox;
class QLabel;

// Frame9 "Spazio disco": the drive list Drive1 of mounted volumes and the serial number, total
// and free space of the chosen one.
class DiskSpaceFrame : public QGroupBox
{
    Q_OBJECT

public:
    DiskSpaceFrame(const Platform& platform, QWidget* parent);

    // Reads the volume shown in Drive1 into LblDiskSpace, as a change of Drive1 and
    // cmdAggiornaDRV do. The label keeps its load-time caption until the first call.
    void refresh();

    // The mount point Drive1 shows (empty when no volume is mounted).
    QString currentVolume() const;

private:
    void fillDriveList();

    Platform m_platform;
    QLabel* m_text;
    QComboBox* m_drives;
};
