#include "platform/linux/HelperMetafileRenderer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <sys/resource.h>

#include <cstring>

namespace {

constexpr qint64 HeaderSize = 24;
constexpr char Magic[8] = {'P', 'V', 'W', 'M', 'F', '1', '\n', '\0'};

quint32 le32(const char* p)
{
    const auto* b = reinterpret_cast<const uchar*>(p);
    return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
}

// Runs in the helper's process between fork and exec: only async-signal-safe calls.
void limitHelper()
{
    auto limit = [](int resource, rlim_t value) {
        const rlimit r{value, value};
        setrlimit(resource, &r);
    };
    limit(RLIMIT_AS, rlim_t(768) * 1024 * 1024);
    limit(RLIMIT_CPU, 4);          // seconds of processor time
    limit(RLIMIT_FSIZE, 0);        // it writes no file
    limit(RLIMIT_CORE, 0);         // a crash leaves nothing behind
    limit(RLIMIT_NOFILE, 32);
}

} // namespace

HelperMetafileRenderer::HelperMetafileRenderer(QString helperPath, int timeoutMs)
    : m_helperPath(std::move(helperPath))
    , m_timeoutMs(timeoutMs)
{
}

QString HelperMetafileRenderer::defaultHelperPath()
{
    // Beside the program in the build; installed, with the program's other private files, where
    // no user looks for commands to run.
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pravento-wmf"));
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QStringLiteral(PV_HELPER_DIR "/pravento-wmf");
}

std::optional<RenderedMetafile> HelperMetafileRenderer::render(const QString& path, double dpiX, double dpiY)
{
    m_lastOutcome = Outcome::NotStarted;
    const QFileInfo file(path);
    if (!file.isFile() || !file.isReadable())
        return std::nullopt;

    QProcess helper;
    helper.setProgram(m_helperPath);
    helper.setArguments({file.absoluteFilePath(), QString::number(dpiX, 'f', 3), QString::number(dpiY, 'f', 3)});
    helper.setProcessChannelMode(QProcess::SeparateChannels);
    helper.setStandardInputFile(QProcess::nullDevice());
    helper.setStandardErrorFile(QProcess::nullDevice());
    helper.setChildProcessModifier(limitHelper);
    helper.start(QIODevice::ReadOnly);

    QDeadlineTimer deadline(m_timeoutMs);
    if (!helper.waitForStarted(int(qMax<qint64>(1, deadline.remainingTime()))))
        return std::nullopt;

    // Read as it comes, never more than the largest picture could need.
    QByteArray answer;
    qint64 expected = -1;
    bool overflow = false;
    while (helper.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        helper.waitForReadyRead(int(qMax<qint64>(1, qMin<qint64>(deadline.remainingTime(), 100))));
        answer += helper.readAllStandardOutput();
        if (expected < 0 && answer.size() >= HeaderSize) {
            const qint64 w = le32(answer.constData() + 8), h = le32(answer.constData() + 12);
            if (std::memcmp(answer.constData(), Magic, 8) != 0 || w <= 0 || h <= 0 || w > LargestSide
                || h > LargestSide || w * h > LargestArea) {
                overflow = true;
                break;
            }
            expected = HeaderSize + w * h * 4;
        }
        if ((expected >= 0 && answer.size() > expected) || answer.size() > HeaderSize + LargestArea * 4) {
            overflow = true;
            break;
        }
    }
    if (helper.state() != QProcess::NotRunning) {
        helper.kill();
        helper.waitForFinished(2000);
        m_lastOutcome = overflow ? Outcome::Malformed : Outcome::TimedOut;
        return std::nullopt;
    }
    answer += helper.readAllStandardOutput();
    if (helper.exitStatus() != QProcess::NormalExit) {
        m_lastOutcome = Outcome::Crashed;
        return std::nullopt;
    }
    if (helper.exitCode() != 0) {
        m_lastOutcome = Outcome::Refused;
        return std::nullopt;
    }
    m_lastOutcome = Outcome::Malformed;
    if (overflow || answer.size() < HeaderSize || std::memcmp(answer.constData(), Magic, 8) != 0)
        return std::nullopt;
    const qint64 w = le32(answer.constData() + 8), h = le32(answer.constData() + 12);
    const qint64 tw = le32(answer.constData() + 16), th = le32(answer.constData() + 20);
    if (w <= 0 || h <= 0 || w > LargestSide || h > LargestSide || w * h > LargestArea
        || answer.size() != HeaderSize + w * h * 4 || tw <= 0 || th <= 0 || tw > 32767 * 1440 || th > 32767 * 1440)
        return std::nullopt;

    QImage image(int(w), int(h), QImage::Format_ARGB32);
    if (image.isNull())
        return std::nullopt;
    const char* pixels = answer.constData() + HeaderSize;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = le32(pixels + (qint64(y) * w + x) * 4);
    }
    m_lastOutcome = Outcome::Drawn;
    return RenderedMetafile{image, QSizeF(double(tw), double(th))};
}
