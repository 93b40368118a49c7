#pragma once

#include <QObject>
#include <QString>

#include <memory>

class ExactFile;
class MediaEngines;
class SoundEngine;
class VideoEngine;

// The multimedia device control: plays a wave-audio file or a video by commands. Set the
// file name, then send "Open" and "Play" through Command; "Close" releases the device.
// Command words are matched without regard to case; an unknown word does nothing.
//
// Wait true: the next command returns only when it has finished ("Play" when the sound
// has ended) and the calling thread handles no event meanwhile, timers included. Wait
// false: "Play" returns at once and, with Notify set, done is raised when playback ends.
//
// A file that is missing, is a directory, or cannot be played plays nothing and raises
// no error; every wait is bounded, so a stalled player never hangs the caller.
//
// The device plays through the engines it is given (MediaEngines); without any it opens nothing.
// The sound engine is made at the first "Open" of a sound, or earlier by prepare().
class MMControl : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Notify READ Notify WRITE setNotify)
    Q_PROPERTY(bool Wait READ Wait WRITE setWait)
    Q_PROPERTY(bool Shareable READ Shareable WRITE setShareable)
    Q_PROPERTY(QString DeviceType READ DeviceType WRITE setDeviceType)
    Q_PROPERTY(QString FileName READ FileName WRITE setFileName)
    Q_PROPERTY(QString Command READ Command WRITE setCommand)
    Q_PROPERTY(int Left READ Left WRITE setLeft)

public:
    // Codes passed with done.
    enum NotifyCode { Successful = 1, Superseded = 2, Aborted = 4, Failure = 8 };

    explicit MMControl(MediaEngines* engines, QObject* parent = nullptr);
    ~MMControl() override;

    // Makes the sound engine now, so that it has met the sound server before the first play
    // (an armed alarm rings on its second). Until then nothing of the sound stack is loaded.
    void prepare();
    // The wave file `name` (as setFileName takes it) is about to be opened and played, within a
    // second or two: the sound engine gets its output ready now, so that the play starts without
    // waiting on the sound server. An empty name gives that up; the engine also gives it up by
    // itself a few seconds later if no play came. Nothing is opened and no command is sent.
    void standBy(const QString& name, const QByteArray& nativeName = {});

    bool Notify() const { return m_notify; }
    void setNotify(bool on) { m_notify = on; }
    bool Wait() const { return m_wait; }
    void setWait(bool on) { m_wait = on; }
    bool Shareable() const { return m_shareable; }
    void setShareable(bool on) { m_shareable = on; }
    // "WaveAudio" or "AVIVideo"; empty: chosen from the file's extension at "Open".
    QString DeviceType() const { return m_deviceType; }
    void setDeviceType(const QString& type) { m_deviceType = type; }
    QString FileName() const { return m_fileName; }
    // `nativeName`: the same name as the file system spells it, when the text does not say
    // it exactly (a name that is not valid text); the device then plays that very file.
    void setFileName(const QString& name, const QByteArray& nativeName = {})
    {
        m_fileName = name;
        m_nativeName = nativeName;
    }
    // The last command sent; setting it runs the command.
    QString Command() const { return m_command; }
    void setCommand(const QString& command);
    // Left edge in twips; the control is never drawn, so it only remembers it.
    int Left() const { return m_left; }
    void setLeft(int twips) { m_left = twips; }

signals:
    // A command that did not wait has ended (Notify set); code is a NotifyCode.
    void done(int code);

private:
    enum class Device { None, Sound, Video };
    void open();
    // Opens the file the name says, exactly; `path` receives the name the engines reach it by.
    static std::unique_ptr<ExactFile> openExact(const QString& name, const QByteArray& nativeName, QString& path);
    void play();
    void close();
    void notifyLater(int code);
    static Device deviceFor(const QString& type, const QString& fileName);
    void videoEnded(int code);

    bool m_notify = true;
    bool m_wait = false;
    bool m_shareable = false;
    QString m_deviceType;
    QString m_fileName;
    QByteArray m_nativeName;
    QString m_command;
    int m_left = 0;

    Device m_open = Device::None;
    // The file open while the device is: the engines reach it by a name that is valid text.
    std::unique_ptr<ExactFile> m_file;
    // The file a stand-by was asked for, held open while the engine reads it.
    std::unique_ptr<ExactFile> m_standByFile;
    bool m_standingBy = false;
    MediaEngines* m_engines;
    std::unique_ptr<SoundEngine> m_sound;
    // Made at the first video: its window is costly and most devices only play sounds.
    std::unique_ptr<VideoEngine> m_video;
};
