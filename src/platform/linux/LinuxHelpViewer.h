#pragma once

#include "platform/HelpViewer.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

// Shows the program's HTML help in a browser window of its own. A help file named
// "Name.hlp" is looked up as "Name.html" in the help folders, beside the program first.
class LinuxHelpViewer : public HelpViewer
{
public:
    explicit LinuxHelpViewer(QStringList searchDirs = defaultSearchDirs());
    ~LinuxHelpViewer() override;

    void showContents(const QString& helpFile, QWidget* owner) override;

    // Full path of the help file's contents page, or empty when there is none.
    QString locate(const QString& helpFile) const;
    QWidget* window() const { return m_window; }

    static QStringList defaultSearchDirs();

private:
    QStringList m_searchDirs;
    QPointer<QWidget> m_window;
};
