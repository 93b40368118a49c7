#pragma once

#include "clock/AlarmClock.h"
#include "platform/Platform.h"

#include <QGroupBox>
#include <QString>

class MMControl;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class Timer;

// The frame "Allarme" of the main window: the view of the alarm clock (AlarmClock) and its
// ringing. Armed with "on", a tick that the alarm clock says rings plays the chosen sound file
// through the window's sound device MMControl1, once ("i.") or again and again until "off"
// ("c."). txtNomeSuono only shows the file's name.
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

    // The sound file played by the alarm and the test button, shown in txtNomeSuono.
    QString soundPath() const { return m_alarm.soundPath(); }
    // `nativePath`: the same path as the file system spells it, when the text does not say
    // it exactly (a name that is not valid text); that very file is then played.
    void setSoundPath(const QString& path, const QByteArray& nativePath = {});

    // The clock's tick at `now`, with the alarm row naming `alarmTime` (invalid: no time of
    // day). Rings when the alarm clock says so; returns when the ringing is over.
    void tick(const QDateTime& now, const QTime& alarmTime);

    // The armed flag: -1 armed, 0 not.
    qint16 AllarmeAttivo() const { return m_alarm.isArmed() ? -1 : 0; }

    // Plays the sound file once and returns when it has finished.
    void SuonaAllarme();
    // Plays the sound file again and again until "off" is selected, handling the user's
    // events between two plays.
    void AllarmeContinuo();

    // The default sound: "Campanel.wav" in the start directory, or else the copy shipped
    // with the program (`shipped`, first existing); the start directory's name when none is.
    static QString defaultSoundPath(const QString& directoryAvvio, const QStringList& shipped = shippedSounds());
    static QStringList shippedSounds();

signals:
    // Timer1 is to be switched off (while a continuous alarm rings) or on again.
    void timer1Enabled(bool on);

private:
    void cmdSelezionaSuono_Click();
    void cmdProvaSuono_Click();
    // Asks the sound device to get ready for a ring due within a second or two, or gives that up.
    void standBy(bool on);

    Platform m_platform;
    AlarmClock m_alarm;
    MMControl* m_device = nullptr;
    Timer* m_round; // a continuous alarm's round: ShortestRound at least
    QRadioButton* m_optAlarm[2] = {};
    QRadioButton* m_optModo[2] = {};
    QPlainTextEdit* m_txtNomeSuono = nullptr;
    QPushButton* m_cmdSelezionaSuono = nullptr;
    QPushButton* m_cmdProvaSuono = nullptr;
    QByteArray m_soundNativePath;
    bool m_ending = false;
    bool m_standingBy = false;
};
