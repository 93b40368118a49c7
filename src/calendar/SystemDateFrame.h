#pragma once

#include "platform/Platform.h"

#include <QGroupBox>
#include <QPointer>

class HintLine;
class QLabel;
class QPushButton;
class QTimer;
class frmPopcal;

// The main window's frame "Data di sistema": the system date in a 3D panel, kept fresh
// by a timer, and "..." that opens the date window beside the main window. The main
// window's hint table covers this frame; the hint line is handed on to the date window.
class SystemDateFrame : public QGroupBox
{
    Q_OBJECT

public:
    SystemDateFrame(const Platform& platform, HintLine* hintLine, QWidget* parent);
    ~SystemDateFrame() override;

    // The date window while it is loaded; null otherwise.
    frmPopcal* dateWindow() const;

private:
    void tmrDataSistema_Timer();
    void cmdLanciaFormCal_Click();

    Platform m_platform;
    HintLine* m_hintLine;
    QPointer<frmPopcal> m_dateWindow;

    QLabel* m_sspDataSistema = nullptr;
    QPushButton* m_cmdLanciaFormCal = nullptr;
    QTimer* m_tmrDataSistema = nullptr;
};
