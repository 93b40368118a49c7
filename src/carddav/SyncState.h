#pragma once

#include "carddav/SyncPlan.h"

#include <QList>
#include <QString>

// The bookkeeping of one archive's sync, kept apart from the archive's file so that the file
// stays as other programs know it: the user's data folder, one file per archive, named after
// a hash of the archive's path. It holds no password and no card's content.
struct SyncState
{
    QString server; // the address the user gave
    QString user;
    QString book;     // the address book chosen
    QByteArray token; // the server's sync token at the end of the last complete sync
    QList<SyncRecord> records;

    // Where the state of the archive at `archivePath` is kept.
    static QString pathFor(const QString& archivePath);
    // False when the file exists and cannot be read; a missing file is an empty state.
    bool load(const QString& path);
    // Written whole to a temporary file and renamed over the old one.
    bool save(const QString& path) const;
};
