#pragma once

#include "platform/Platform.h"

#include <QGroupBox>
#include <QString>

class MMControl;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// The frame "Allarme" of the main window and the alarm clock behind it: armed with "on",
// the tick whose time equals the alarm row plays the sound file of txtNomeSuono through
// the window's sound device MMControl1, once ("i.") or again and again until "off" ("c.").
class AlarmFrame : public QGroupBox
{
    Q_OBJECT

public:
    AlarmFrame(const Platform& platform, QWidget* parent);
    ~AlarmFrame() override;

    // The alarm's sound device; start-up prepares it, the exit closes it.
    MMControl* MMControl1() const { return m_device; }
    // Start-up: the device is not notified, waits for each command and is not shared.
    void prepareDevice();
    // Exit: "Close" releases the device; a continuous alarm in progress ends with the program.
    void closeDevice();

    // The sound file played by the alarm and the test button (txtNomeSuono).
    QString soundPath() const;
    void setSoundPath(const QString& path);

    // The tick's alarm step: `now` is the time as "hh:mm:ss", `alarmFields` the three alarm
    // fields joined by ":". Rings when they name the same time and the alarm is armed; returns
    // when the ringing is over.
    void checkAlarm(const QString& now, const QString& alarmFields);

    // The armed flag: -1 armed, 0 not.
    qint16 AllarmeAttivo() const { return m_allarmeAttivo; }

    // Plays the sound file once and returns when it has finished.
    void SuonaAllarme();
    // Plays the sound file again and again until "off" is selected, handling the user's
    // events between two plays.
    void AllarmeContinuo();

    // The alarm time that fields joined as "h:m:s" name, as "hh:mm:ss"; empty when they name
    // no time of day (such an alarm never rings).
    static QString alarmTimeText(const QString& alarmFields);
    // The default sound: "Campanel.wav" in the start directory, or else the copy shipped
    // with the program (`shipped`, first existing); the start directory's name when none is.
    static QString defaultSoundPath(const QString& directoryAvvio, const QStringList& shipped = shippedSounds());
    static QStringList shippedSounds();

signals:
    // Timer1 is to be switched off (while a continuous alarm rings) or on again.
    void timer1Enabled(bool on);

private:
    void OptAlarm_Click(int index);
    void cmdSelezionaSuono_Click();
    void cmdProvaSuono_Click();

    Platform m_platform;
    MMControl* m_device = nullptr;
    QRadioButton* m_optAlarm[2] = {};
    QRadioButton* m_optModo[2] = {};
    QPlainTextEdit* m_txtNomeSuono = nullptr;
    QPushButton* m_cmdSelezionaSuono = nullptr;
    QPushButton* m_cmdProvaSuono = nullptr;
    qint16 m_allarmeAttivo = 0;
    bool m_ending = false;
};
