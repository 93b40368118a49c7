#pragma once

#include <QString>

class QWidget;

// The system help viewer.
class HelpViewer
{
public:
    virtual ~HelpViewer() = default;
    // Shows the contents page of the named help file (no directory), owned by `owner`.
    virtual void showContents(const QString& helpFile, QWidget* owner) = 0;
};
