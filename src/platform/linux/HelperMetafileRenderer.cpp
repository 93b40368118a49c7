/*
 * Draws a metafile by starting the helper program on a file descriptor that is already open,
 * reading its binary answer from standard output as it arrives, and building a QImage from it.
 * HelperDrawing owns one QProcess and a deadline timer. readAnswer bounds the buffer while data
 * comes in, ended checks the whole answer once the process exits, and every path ends in end().
 * end() records the outcome on the owning renderer and calls finish at most once.
 */
#include "platform/linux/HelperMetafileRenderer.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <cstring>

namespace {

// Answer layout: 8 magic bytes, width at offset 8, height at 12, two more 32-bit values at 16 and
// 20, then width×height pixels of 4 bytes each, all little-endian.
constexpr qint64 HeaderSize = 24;
constexpr char Magic[8] = {'P', 'V', 'W', 'M', 'F', '1', '\n', '\0'};

// Builds the value from bytes in little-endian order whatever the host's order, so bytes 10 01 00
// 00 (hex) give 0x0110 = 272.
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
    // 768 MiB of address space; a helper that needs more fails its allocations or dies, which
    // ended() reports as Refused or Crashed.
    limit(RLIMIT_AS, rlim_t(768) * 1024 * 1024);
    limit(RLIMIT_CPU, 4);   // seconds of processor time
    limit(RLIMIT_FSIZE, 0); // it writes no file
    limit(RLIMIT_CORE, 0);  // a crash leaves nothing behind
    limit(RLIMIT_NOFILE, 32);
}

} // namespace

// One run of the helper, read as its answer comes.
class HelperDrawing : public MetafileDrawing
{
public:
    HelperDrawing(HelperMetafileRenderer* owner, int fd, double dpiX, double dpiY, QSize fitWithin)
        : m_owner(owner)
    {
        // Reset before anything starts, so a start that fails is recorded as NotStarted and not as
        // the previous drawing's outcome.
        m_owner->m_lastOutcome = HelperMetafileRenderer::Outcome::NotStarted;
        QStringList arguments{QStringLiteral("-"), QString::number(dpiX, 'f', 3), QString::number(dpiY, 'f', 3)};
        // The size to fit within is passed only when both sides are positive; otherwise the helper
        // gets just the path "-" and the two resolutions, each with 3 decimals.
        if (fitWithin.isValid() && !fitWithin.isEmpty())
            arguments << QString::number(fitWithin.width()) << QString::number(fitWithin.height());
        m_process.setProgram(m_owner->m_helperPath);
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        // Qt redirects the child's channels before it runs the child modifier, so the dup2 below
        // replaces this null device with the metafile.
        m_process.setStandardInputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        // The metafile comes in as the helper's standard input, read from its start.
        m_process.setChildProcessModifier([fd] {
            ::dup2(fd, STDIN_FILENO);
            ::lseek(STDIN_FILENO, 0, SEEK_SET);
            // dup2 shares the file offset with the program's descriptor, which may already have
            // been read, hence the seek back to 0 before exec.
            limitHelper();
        });
        connect(&m_process, &QProcess::readyReadStandardOutput, this, &HelperDrawing::readAnswer);
        connect(&m_process, &QProcess::finished, this, &HelperDrawing::ended);
        connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            // Only a failed start ends the drawing here; crashes and exits arrive through
            // finished.
            if (error == QProcess::FailedToStart)
                end(HelperMetafileRenderer::Outcome::NotStarted, std::nullopt);
        });
        m_deadline.setSingleShot(true);
        connect(&m_deadline, &QTimer::timeout, this, [this] { stop(HelperMetafileRenderer::Outcome::TimedOut); });
        // Wall-clock deadline: when it fires, the helper is killed and the drawing ends as
        // TimedOut.
        m_deadline.start(m_owner->m_timeoutMs);
        m_process.start(QIODevice::ReadOnly);
    }

    // Destroying an unfinished drawing kills the helper and waits for it, so no process outlives
    // its drawing.
    ~HelperDrawing() override { kill(); }

    void cancel() override
    {
        // Cancelling after the end or after a stop does nothing, so it never overwrites a recorded
        // outcome.
        if (isFinished() || m_stopped)
            return;
        m_stopped = true;
        kill();
        if (m_owner)
            m_owner->m_lastOutcome = HelperMetafileRenderer::Outcome::Cancelled;
    }

private:
    void kill()
    {
        m_deadline.stop();
        // Disconnecting before the kill keeps the finished signal of the dying process from
        // reaching ended().
        m_process.disconnect(this);
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            // Waits at most 2 s for the killed process to be reaped.
            m_process.waitForFinished(2000);
        }
    }

    // Never more than the largest picture could need.
    void readAnswer()
    {
        if (m_stopped || isFinished())
            return;
        m_answer += m_process.readAllStandardOutput();
        // The header is checked once, as soon as its 24 bytes are in; m_expected leaves -1 only
        // when the header is valid.
        if (m_expected < 0 && m_answer.size() >= HeaderSize) {
            const qint64 w = le32(m_answer.constData() + 8), h = le32(m_answer.constData() + 12);
            if (std::memcmp(m_answer.constData(), Magic, 8) != 0 || w <= 0 || h <= 0
                || w > HelperMetafileRenderer::LargestSide || h > HelperMetafileRenderer::LargestSide
                || w * h > HelperMetafileRenderer::LargestArea) {
                stop(HelperMetafileRenderer::Outcome::Malformed);
                return;
            }
            // For example w = 100 and h = 50 give 24 + 100 × 50 × 4 = 20024 expected bytes.
            m_expected = HeaderSize + w * h * 4;
        }
        // More bytes than the header promised, or, before a header, more than the largest picture
        // could need, stops the helper at once, so the buffer never grows without bound.
        if ((m_expected >= 0 && m_answer.size() > m_expected)
            || m_answer.size() > HeaderSize + HelperMetafileRenderer::LargestArea * 4)
            stop(HelperMetafileRenderer::Outcome::Malformed);
    }

    // m_stopped is set before the kill, so readAnswer and ended ignore anything that is still
    // queued.
    void stop(HelperMetafileRenderer::Outcome why)
    {
        m_stopped = true;
        kill();
        end(why, std::nullopt);
    }

    void ended(int exitCode, QProcess::ExitStatus status)
    {
        if (m_stopped || isFinished())
            return;
        // Collects the bytes that arrived together with the exit; readAnswer may stop the drawing
        // as Malformed, hence the check after it.
        readAnswer();
        if (m_stopped)
            return;
        m_deadline.stop();
        using O = HelperMetafileRenderer::Outcome;
        // A helper killed by a signal, including one sent for a resource limit, counts as Crashed;
        // a non-zero exit code counts as Refused.
        if (status != QProcess::NormalExit)
            return end(O::Crashed, std::nullopt);
        if (exitCode != 0)
            return end(O::Refused, std::nullopt);
        const QByteArray& a = m_answer;
        if (a.size() < HeaderSize || std::memcmp(a.constData(), Magic, 8) != 0)
            return end(O::Malformed, std::nullopt);
        const qint64 w = le32(a.constData() + 8), h = le32(a.constData() + 12);
        const qint64 tw = le32(a.constData() + 16), th = le32(a.constData() + 20);
        // The whole header is checked again because readAnswer may never have seen it. The size
        // must match exactly, and each of the two last fields must be positive and no more than
        // 32767 × 1440.
        if (w <= 0 || h <= 0 || w > HelperMetafileRenderer::LargestSide || h > HelperMetafileRenderer::LargestSide
            || w * h > HelperMetafileRenderer::LargestArea || a.size() != HeaderSize + w * h * 4 || tw <= 0 || th <= 0
            || tw > 32767 * 1440 || th > 32767 * 1440)
            return end(O::Malformed, std::nullopt);
        // A null image means the allocation failed; it is reported as Malformed, with no partial
        // picture.
        QImage image(int(w), int(h), QImage::Format_ARGB32);
        if (image.isNull())
            return end(O::Malformed, std::nullopt);
        const char* pixels = a.constData() + HeaderSize;
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            // Each pixel is read as a little-endian QRgb, so the byte order of the answer does not
            // depend on the host.
            for (int x = 0; x < w; ++x)
                line[x] = le32(pixels + (qint64(y) * w + x) * 4);
        }
        // The raw answer is released before the picture is handed on.
        m_answer.clear();
        // The two values at offsets 16 and 20 go with the image as a QSizeF.
        end(O::Drawn, RenderedMetafile{image, QSizeF(double(tw), double(th))});
    }

    void end(HelperMetafileRenderer::Outcome outcome, std::optional<RenderedMetafile> result)
    {
        // isFinished makes end() run once; later calls, such as a timeout after an exit, change
        // nothing.
        if (isFinished())
            return;
        m_deadline.stop();
        if (m_owner)
            m_owner->m_lastOutcome = outcome;
        finish(std::move(result));
    }

    HelperMetafileRenderer* m_owner;
    QProcess m_process;
    QTimer m_deadline;
    QByteArray m_answer;
    // -1 until a valid header fixes the exact answer size.
    qint64 m_expected = -1;
    bool m_stopped = false;
};

HelperMetafileRenderer::HelperMetafileRenderer(QString helperPath, int timeoutMs)
    : m_helperPath(std::move(helperPath))
    , m_timeoutMs(timeoutMs)
{
}

// Prefers an executable helper in the program's own folder; otherwise the folder is taken from
// PV_HELPER_DIR, fixed when the program is built.
QString HelperMetafileRenderer::defaultHelperPath()
{
    // Beside the program in the build; installed, with the program's other private files, where
    // no user looks for commands to run.
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pravento-wmf"));
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QStringLiteral(PV_HELPER_DIR "/pravento-wmf");
}

std::unique_ptr<MetafileDrawing> HelperMetafileRenderer::draw(int fd, double dpiX, double dpiY, QSize fitWithin)
{
    // The drawing keeps a raw pointer to this renderer and starts the helper in its constructor.
    return std::make_unique<HelperDrawing>(this, fd, dpiX, dpiY, fitWithin);
}
