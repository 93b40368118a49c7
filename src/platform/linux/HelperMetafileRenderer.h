#pragma once

#include "platform/MetafileRenderer.h"

// Draws each metafile in a new run of the helper program "pravento-wmf" (beside the
// program's executable in the build, in libexec/pravento once installed), under limits on
// memory, processor time and output, killed when it takes longer than `timeoutMs`. The helper
// reads the metafile from its standard input, the very file the program opened; the program's
// events run while it draws. Only a complete, well-formed answer becomes a picture.
class HelperMetafileRenderer : public MetafileRenderer
{
public:
    // The largest picture accepted from the helper (pixels), whatever it claims.
    static constexpr int LargestSide = 16384;
    static constexpr qint64 LargestArea = 40LL * 1024 * 1024;

    // The processor time limit keeps a runaway helper short; the wall-clock limit only stops
    // one that waits on nothing, so it is long enough for a loaded machine.
    explicit HelperMetafileRenderer(QString helperPath = defaultHelperPath(), int timeoutMs = 30000);

    std::unique_ptr<MetafileDrawing> draw(int fd, double dpiX, double dpiY, QSize fitWithin) override;

    static QString defaultHelperPath();

    // How the last drawing ended, for tests and the fuzz run.
    enum class Outcome {
        Drawn,
        NotStarted,
        Refused,   // the helper said the file is no picture it can draw
        Crashed,   // killed by a signal (its own fault or a limit)
        TimedOut,  // killed by us
        Malformed, // an answer that does not hold together
        Cancelled, // stopped by the user
    };
    Outcome lastOutcome() const { return m_lastOutcome; }

private:
    friend class HelperDrawing;
    QString m_helperPath;
    int m_timeoutMs;
    Outcome m_lastOutcome = Outcome::NotStarted;
};
