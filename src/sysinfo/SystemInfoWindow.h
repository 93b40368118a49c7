#pragma once

#include "platform/Platform.h"

#include <QDialog>

class QLabel;
class QTreeWidget;

// The detailed overview behind cmdSysInfo: operating system, processor, memory, screens,
// volumes and libraries, read-only, with a copy to the clipboard.
class SystemInfoWindow : public QDialog
{
    Q_OBJECT

public:
    SystemInfoWindow(const Platform& platform, QWidget* parent);

    // Asks the system again and shows the answers.
    void reload();

private:
    void copyToClipboard();

    Platform m_platform;
    QLabel* m_heading;
    QTreeWidget* m_tree;
    QString m_plainText;
};
