#pragma once

#include <QString>

class Dialogs;
class PasswordStore;
class QWidget;
class SyncArchive;

// What the address book hands the sync's library when one of its commands is chosen. The
// library is loaded on first use, so that the network and keyring libraries cost the
// program's start nothing.
struct SyncContext
{
    QWidget* parent = nullptr;
    SyncArchive* archive = nullptr;
    QString archivePath;
    Dialogs* dialogs = nullptr;
    PasswordStore* passwords = nullptr; // nullptr: the desktop's keyring
    QString statePath;                  // empty: the user's data folder
    int progressDelayMs = 300;          // how long a sync runs before its progress box shows
};

enum class SyncCommand {
    Settings = 1,
    Sync = 2,
};

// The library's entry point: runs a command; true when the archive's cards changed.
using SyncEntry = bool (*)(int command, const SyncContext& context);
inline constexpr const char* SyncEntryName = "pravento_sync_command";
inline constexpr const char* SyncLibraryName = "pravento-sync";
