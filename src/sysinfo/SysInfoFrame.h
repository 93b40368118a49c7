#pragma once

#include "platform/Platform.h"

#include <QGroupBox>
#include <QPointer>

class QLabel;
class SystemInfoWindow;

// Frame10 "Informazioni sistema": system version, screen resolution and colours, with a
// refresh button and a button that opens the detailed overview.
class SysInfoFrame : public QGroupBox
{
    Q_OBJECT

public:
    SysInfoFrame(const Platform& platform, QWidget* parent);

    // What cmdAggiornaInf does: version, resolution, colours, in this order. The labels keep
    // their load-time captions until the first call (start-up makes it).
    void refresh();

private:
    void showDetails();

    Platform m_platform;
    QLabel* m_version;
    QLabel* m_resolution;
    QLabel* m_colours;
    QPointer<SystemInfoWindow> m_details;
};
