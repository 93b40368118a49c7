#pragma once

#include "platform/MetafileRenderer.h"

#include <QPointer>
#include <QTimer>

#include <unistd.h>

// Answers every metafile with the scripted result and records what it was asked. An answer
// may come later, as a drawing in another process does, or only when the test says so.
class FakeMetafileRenderer : public MetafileRenderer
{
public:
    class Drawing : public MetafileDrawing
    {
    public:
        int* cancels = nullptr;
        void cancel() override { ++*cancels; }
        void answer(std::optional<RenderedMetafile> result) { finish(std::move(result)); }
    };

    struct Request
    {
        QByteArray content; // the first bytes of the file handed over
        double dpiX = 0;
        double dpiY = 0;
        QSize fitWithin;
    };
    QList<Request> requests;
    std::optional<RenderedMetafile> answer; // nothing: the metafile cannot be read
    int delayMs = -1;                       // < 0: answered at once
    bool held = false;                      // answered only by answerHeld()
    QPointer<Drawing> last;
    int cancels = 0; // drawings cancelled

    std::unique_ptr<MetafileDrawing> draw(int fd, double dpiX, double dpiY, QSize fitWithin) override
    {
        QByteArray head(64, '\0');
        const ssize_t n = ::pread(fd, head.data(), head.size(), 0);
        head.truncate(n > 0 ? n : 0);
        requests.append({head, dpiX, dpiY, fitWithin});
        auto drawing = std::make_unique<Drawing>();
        drawing->cancels = &cancels;
        last = drawing.get();
        if (held)
            return drawing;
        if (delayMs < 0)
            drawing->answer(answer);
        else
            QTimer::singleShot(delayMs, drawing.get(), [d = drawing.get(), a = answer] { d->answer(a); });
        return drawing;
    }

    void answerHeld()
    {
        if (last)
            last->answer(answer);
    }
};
