#pragma once

#include "platform/Platform.h"

#include <QMainWindow>

class AlarmFrame;
class CipherFrame;
class DiskSpaceFrame;
class HintLine;
class SecondTicker;
class TimeSettingsFrame;
class SysInfoFrame;
class QLabel;
class QPushButton;
class TabControl;

// The main window: the three tabs with every tool's frame, the hint line, start-up and exit.
class frmTime1 : public QMainWindow
{
    Q_OBJECT

public:
    static const QString Caption; // "Pravento 1.0"

    // What the first paint does not show (the hidden tabs, "Rubrica" and "Altre Utility", and
    // the window's icon) is built with the window, or by startUp() once the window is on the
    // screen, so that the program shows itself sooner.
    enum class Unseen { WithTheWindow, AfterTheFirstPaint };

    explicit frmTime1(const Platform& platform, QWidget* parent = nullptr, Unseen unseen = Unseen::WithTheWindow);
    ~frmTime1() override;

    // The start-up sequence: centres and shows the window, greets with the About window
    // (modal: returns when the user has closed it) and fills the system information.
    void startUp();

    // Places the given window on this window's top-left corner.
    void CentraAbout(QWidget* window) const;

    const QString& directoryAvvio() const { return m_directoryAvvio; }
    HintLine* hintLine() const { return m_hintLine; }

    // One tick of Timer1.
    void Timer1_Timer(const QDateTime& now);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenu();
    void buildBottomPanel(QWidget* client);
    void buildSystemTab(QWidget* page);
    void buildAddressBookTab(QWidget* page);
    void buildUtilityTab(QWidget* page);
    void buildUnseen();

    void SSTab1_Click(int previousTab);
    void cmdRiduci_Click();
    void cmdChiudi_Click();
    void mnuSommario_Click();
    void mnuAbout_Click();
    void showAbout();
    void waitForFirstPaint();

    Platform m_platform;
    QString m_directoryAvvio;
    AlarmFrame* m_alarm = nullptr;
    CipherFrame* m_cipher = nullptr;
    TimeSettingsFrame* m_timeSettings = nullptr;
    SecondTicker* m_timer1 = nullptr;
    TabControl* m_tabs = nullptr;
    QLabel* m_hint = nullptr;
    HintLine* m_hintLine = nullptr;
    SysInfoFrame* m_sysInfo = nullptr;
    DiskSpaceFrame* m_diskSpace = nullptr;
    bool m_exiting = false;
    bool m_unseenBuilt = false;
};
