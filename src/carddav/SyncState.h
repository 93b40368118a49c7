#pragma once

#include <QString>

// Where one archive syncs to: the server, the user and the address book chosen, kept apart from
// the archive's file in the user's data folder, one small file per archive, named after a hash of
// the archive's path, and written only when the settings change. It holds no password and no
// card's content: the sync's records travel with the archive's cards (SyncArchive).
struct SyncState
{
    QString server; // the address the user gave
    QString user;
    QString book; // the address book chosen

    // A settings file is far smaller than this; a larger one is not read.
    static constexpr qint64 MaxSize = 64 * 1024;

    // Where the settings of the archive at `archivePath` are kept.
    static QString pathFor(const QString& archivePath);
    // False when the file exists and cannot be read as settings (not a regular file, too large,
    // not what this program writes); a missing file gives empty settings.
    bool load(const QString& path);
    // Written whole to a temporary file and renamed over the old one, once every byte is written.
    bool save(const QString& path) const;
};
