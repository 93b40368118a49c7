#pragma once

#include "platform/Platform.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>

class clsComboCal;
class HintLine;
class ImageBox;
class PictureBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// The date window: the system date along the top, a text box for the new date with its
// drop-down calendar, the picked date in words, and "Cambia", which sets the system date
// after a confirmation. Kept above every other window. Its hints go to the main
// window's hint line.
class frmPopcal : public QWidget
{
    Q_OBJECT

public:
    frmPopcal(const Platform& platform, HintLine* hintLine, QWidget* parent = nullptr);
    ~frmPopcal() override;

    clsComboCal& comboCal() { return *m_comboCal; }

    // The drop-down button's pictures, 20 x 20 pixels: a raised and a sunken square.
    static QImage releasedButtonPicture();
    static QImage pressedButtonPicture();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void load();
    void tmrCalend_Timer();
    void picCalendarShort_MouseUp(int button, int shift, double x, double y);
    void showPickedDate();
    void toggleCalendar();
    void cmdCambiaData_Click();

    Platform m_platform;
    std::unique_ptr<clsComboCal> m_comboCal;

    QLabel* m_sspDataSistemaCal = nullptr;
    QGroupBox* m_frame1 = nullptr;
    QPushButton* m_cmdChiudiCal = nullptr;
    QPushButton* m_cmdChiudiSez = nullptr;
    PictureBox* m_picCalendarShort = nullptr;
    PictureBox* m_picCalendarMedium = nullptr;
    PictureBox* m_picCalendarLong = nullptr;
    ImageBox* m_picUp = nullptr;
    ImageBox* m_picDown = nullptr;
    QLabel* m_label1 = nullptr;
    QLineEdit* m_txtDateShort = nullptr;
    ImageBox* m_picDateShort = nullptr;
    QPushButton* m_cmdCambiaData = nullptr;
    QLabel* m_labDate = nullptr;
    QTimer* m_tmrCalend = nullptr;
    QPointer<QWidget> m_focusBeforeCalendar;
};
