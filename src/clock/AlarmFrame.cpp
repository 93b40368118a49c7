#include "clock/AlarmFrame.h"
#include "platform/Texts.h"

#include "platform/Dialogs.h"
#include "platform/MMControl.h"
#include "platform/Timers.h"
#include "ui/Controls.h"
#include "ui/OptionGroup.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

const QString SoundName = QStringLiteral("Campanel.wav");

// A round of the continuous alarm takes at least this long (ms): a file that cannot be
// played returns at once, and the loop would otherwise turn flat out until "off".
constexpr int ShortestRound = 1000;

// The sound device gets ready this many seconds ahead of the alarm's second: the ticks of the
// two seconds before it ask, so that one late or lost tick does not matter, and the output is
// never held open long while nothing plays.
constexpr int StandBySeconds = 2;

QRadioButton* option(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width,
                     int height)
{
    auto* b = new QRadioButton(caption, parent);
    b->setFont(Fonts::small());
    Controls::place(b, name, left, top, width, height);
    return b;
}

} // namespace

AlarmFrame::AlarmFrame(const Platform& platform, QWidget* parent)
    : QGroupBox(parent)
    , m_platform(platform)
    , m_device(new MMControl(platform.media, this))
    , m_round(platform.timers->timer(this))
{
    m_round->setObjectName(QStringLiteral("alarmRound"));
    Controls::setUpFrame(this, QStringLiteral("Frame1"), QStringLiteral("Allarme"), 168, 2508, 2676, 1608, Colors::Red);
    m_device->setObjectName(QStringLiteral("MMControl1"));

    auto* stato = Controls::frame(this, QStringLiteral("Frame2"), QStringLiteral("Stato"), 180, 216, 1116, 540,
                                  Qt::black);
    m_optAlarm[1] = option(stato, QStringLiteral("OptAlarm(1)"), QStringLiteral("on"), 45, 210, 492, 180);
    m_optAlarm[0] = option(stato, QStringLiteral("OptAlarm(0)"), QStringLiteral("off"), 564, 216, 480, 180);
    m_optAlarm[0]->setChecked(true);

    auto* modo = Controls::frame(this, QStringLiteral("Frame3"), QStringLiteral("Modo"), 1368, 216, 1116, 540,
                                 Qt::black);
    m_optModo[0] = option(modo, QStringLiteral("optModo(0)"), QStringLiteral("c."), 45, 225, 408, 156);
    m_optModo[1] = option(modo, QStringLiteral("optModo(1)"), QStringLiteral("i."), 540, 228, 408, 156);
    m_optModo[1]->setChecked(true);
    // The arrows go left to right, as the options stand.
    new OptionGroup({m_optAlarm[1], m_optAlarm[0]}, this);
    new OptionGroup({m_optModo[0], m_optModo[1]}, this);

    m_txtNomeSuono = Controls::pathBox(this, QStringLiteral("txtNomeSuono"), 168, 828, 1992, 564);
    m_cmdSelezionaSuono = Controls::ellipsisButton(this, QStringLiteral("cmdSelezionaSuono"), 2232, 828);
    m_cmdProvaSuono = Controls::ellipsisButton(this, QStringLiteral("cmdProvaSuono"), 2232, 1140);

    connect(m_optAlarm[1], &QRadioButton::toggled, this, [this](bool on) {
        m_alarm.setArmed(on);
        // The sound stack is loaded once an alarm may ring, so that it rings on its second.
        if (on)
            m_device->prepare();
        else
            standBy(false);
    });
    connect(m_optModo[0], &QRadioButton::toggled, this,
            [this](bool on) { m_alarm.setMode(on ? AlarmClock::Mode::Continuous : AlarmClock::Mode::Once); });
    connect(m_cmdSelezionaSuono, &QPushButton::clicked, this, &AlarmFrame::cmdSelezionaSuono_Click);
    connect(m_cmdProvaSuono, &QPushButton::clicked, this, &AlarmFrame::cmdProvaSuono_Click);
}

AlarmFrame::~AlarmFrame() = default;

void AlarmFrame::prepareDevice()
{
    m_device->setNotify(false);
    m_device->setWait(true);
    m_device->setShareable(false);
}

void AlarmFrame::closeDevice()
{
    m_ending = true;
    standBy(false);
    m_device->setCommand(QStringLiteral("Close"));
}

void AlarmFrame::setSoundPath(const QString& path, const QByteArray& nativePath)
{
    // Another file rings: the next tick gets the device ready for that one.
    standBy(false);
    m_soundNativePath = nativePath;
    // The box turns a carriage return or a line separator into a paragraph break: what it
    // shows is never read back as the file's name.
    m_alarm.setSoundPath(path);
    m_txtNomeSuono->setPlainText(path);
}

QStringList AlarmFrame::shippedSounds()
{
    return {QDir(QCoreApplication::applicationDirPath()).filePath(SoundName),
            QDir(QStringLiteral(PRAVENTO_DATA_DIR "/sounds")).filePath(SoundName)};
}

QString AlarmFrame::defaultSoundPath(const QString& directoryAvvio, const QStringList& shipped)
{
    const QString inStartDir = QDir(directoryAvvio).filePath(SoundName);
    if (QFileInfo(inStartDir).isFile())
        return inStartDir;
    // Started from the desktop menu the program starts in the home folder, which holds no
    // bell: the copy that comes with the program rings instead.
    for (const QString& path : shipped)
        if (QFileInfo(path).isFile())
            return path;
    return inStartDir;
}

void AlarmFrame::tick(const QDateTime& now, const QTime& alarmTime)
{
    m_alarm.setTime(alarmTime);
    if (!m_alarm.tick(now)) {
        // The sound server can be slow to open an output: for a ring in a second or two it is
        // opened now, and the ring's play only has to send the sound.
        standBy(m_alarm.ringsWithin(now, StandBySeconds));
        return;
    }
    // The ring's play takes the output made ready for it.
    m_standingBy = false;
    if (m_alarm.mode() == AlarmClock::Mode::Once)
        SuonaAllarme();
    else
        AllarmeContinuo();
}

void AlarmFrame::standBy(bool on)
{
    if (on == m_standingBy)
        return;
    m_standingBy = on;
    m_device->standBy(on ? soundPath() : QString(), on ? m_soundNativePath : QByteArray());
}

void AlarmFrame::SuonaAllarme()
{
    m_device->setCommand(QStringLiteral("Close"));
    m_device->setDeviceType(QStringLiteral("WaveAudio"));
    m_device->setFileName(soundPath(), m_soundNativePath);
    m_device->setCommand(QStringLiteral("Open"));
    m_device->setWait(true);
    m_device->setCommand(QStringLiteral("Play"));
}

void AlarmFrame::AllarmeContinuo()
{
    while (m_alarm.isArmed() && !m_ending) {
        emit timer1Enabled(false);
        m_round->start(ShortestRound);
        SuonaAllarme();
        // Clicks made during the sound are handled here.
        QCoreApplication::processEvents();
        // A play that failed at once leaves the rest of the round to the user's events.
        if (m_alarm.isArmed() && !m_ending && m_round->isActive()) {
            QEventLoop idle;
            const auto due = connect(m_round, &Timer::timeout, &idle, &QEventLoop::quit);
            const auto off = connect(m_optAlarm[0], &QRadioButton::toggled, &idle, &QEventLoop::quit);
            idle.exec();
            disconnect(due);
            disconnect(off);
        }
    }
    m_round->stop();
    if (!m_alarm.isArmed())
        emit timer1Enabled(true);
}

void AlarmFrame::cmdSelezionaSuono_Click()
{
    OpenFileRequest request;
    request.title = Texts::ProductTitle + QStringLiteral(" - Seleziona suono");
    request.filter = QStringLiteral("Suoni (*.wav)|*.wav");
    const QFileInfo current(soundPath());
    request.initialName = current.fileName();
    request.initialDir = current.absolutePath();
    const OpenFileResult chosen = m_platform.dialogs->openFile(window(), request);
    if (chosen.cancelled || chosen.path.isEmpty())
        return;
    setSoundPath(chosen.path, chosen.nativePath);
}

void AlarmFrame::cmdProvaSuono_Click()
{
    SuonaAllarme();
}
