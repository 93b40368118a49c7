#pragma once

#include "carddav/SyncCommand.h"

// The two commands of the address book's menu: the settings window, and a sync with its
// progress box and closing message.
class SyncCommands
{
public:
    explicit SyncCommands(const SyncContext& context);

    // True when the settings were saved.
    bool settings();
    // True when the archive's cards changed.
    bool sync();

private:
    QString statePath() const;
    void message(const QString& text, int style) const;

    SyncContext m_context;
};
