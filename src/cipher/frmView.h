#pragma once

#include "platform/Platform.h"

#include <QDialog>

class TextView;

// frmView: shows a file's text; back in the middle of the screen after every change of
// size, its one text box filling the client area.
class frmView : public QDialog
{
    Q_OBJECT

public:
    frmView(const Platform& platform, QWidget* parent);

    // Shows the file's text; 0 or the errno value of the failure (-1: not a regular file).
    int open(const QByteArray& path);
    // The dialog's own open() (shown window-modal) stays reachable beside it.
    using QDialog::open;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Platform m_platform;
    TextView* m_rtfView = nullptr;
};
