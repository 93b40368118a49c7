#pragma once

#include "platform/Platform.h"

#include <QGroupBox>
#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class TimeEntry;
class TimeSpinner;

// The frame "Impostazioni orario" (Frame4): the clock display, the new-time and alarm rows of
// time fields with their spinners, and "Cambia", which sets the system time from the first row.
class TimeSettingsFrame : public QGroupBox
{
    Q_OBJECT

public:
    TimeSettingsFrame(const Platform& platform, QWidget* parent);

    // Label2, the clock display ("hh:mm:ss").
    void showClock(const QTime& time);
    // The time of day the alarm fields name; invalid when they name none.
    QTime alarmTime() const;
    // Start-up: each alarm field set to "00" in turn, each raising its Change.
    void resetAlarmFields();

    TimeEntry* entry() const { return m_entry; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildRow(QWidget* panel, int firstField, const QString& name, int top);
    void cmdCambiaOra_Click();
    int fieldOf(QObject* object) const;

    Platform m_platform;
    TimeEntry* m_entry;
    QLabel* m_clock = nullptr;
    QPushButton* m_cambia = nullptr;
    std::array<QLineEdit*, 6> m_fields{};
    std::array<TimeSpinner*, 2> m_spinners{};
    int m_pressedField = -1;
};
