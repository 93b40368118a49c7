#pragma once

#include "platform/MetafileRenderer.h"

#include <QStringList>

// Answers every metafile with the scripted result and records what it was asked.
class FakeMetafileRenderer : public MetafileRenderer
{
public:
    struct Request
    {
        QString path;
        double dpiX = 0;
        double dpiY = 0;
    };
    QList<Request> requests;
    std::optional<RenderedMetafile> answer; // nothing: the metafile cannot be read

    std::optional<RenderedMetafile> render(const QString& path, double dpiX, double dpiY) override
    {
        requests.append({path, dpiX, dpiY});
        return answer;
    }
};
