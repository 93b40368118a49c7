#pragma once

#include "carddav/SyncState.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

class CardDavClient;
class SyncArchive;

// One sync of the archive with one address book: asks the server what changed, plans, then
// carries the plan out a window of cards at a time (their server cards fetched together). The
// archive's changes are stored in batches, each committed before the records that tell of it
// are saved, and never left open while the server is asked: a sync cancelled or cut off leaves
// both sides consistent (a change is applied and recorded, or neither) and the next one goes on
// from there. New cards get a UID made from the
// card, so that sending one again after an interruption finds it already there.
class CardSync : public QObject
{
    Q_OBJECT

public:
    struct Counts
    {
        int uploaded = 0;   // new or changed on the server
        int downloaded = 0; // new or changed here
        int deletedRemote = 0;
        int deletedLocal = 0;
        int conflicts = 0; // edited on both sides: kept twice
        int left = 0;      // changed again meanwhile, or refused: the next sync sees them
    };

    CardSync(CardDavClient& client, SyncArchive& archive, SyncState& state, QString statePath,
             QObject* parent = nullptr);

    // False when the sync stopped (error(), or cancelled); the counts say what was done.
    bool run(const QUrl& book);

    const Counts& counts() const { return m_counts; }
    QString error() const { return m_error; }

signals:
    void progress(int done, int total);

private:
    bool serverCards(const QUrl& book, QHash<QString, QByteArray>& etags, QByteArray& token);
    bool upload(const QUrl& book, const AddressCard& card, int replacesRecord);
    bool uploadEdit(const QUrl& book, int record, const AddressCard& card, const QByteArray& serverCard,
                    const QByteArray& etag);
    void keep(int record, const SyncRecord& r);
    // Before a change here: opens a batch when none is.
    bool beginLocal();
    // Commits the open batch; when that fails, undoes it and its records.
    bool commitBatch();
    // Writes the records as they stand to the state file.
    void saveRecords();
    // Commits the open batch and saves the records.
    bool flush();
    // Before a request to the server: commits the open batch.
    bool toServer();
    // Flushes once a second, or when the batch is full.
    bool saveSometimes();
    bool fail(const QString& why);

    CardDavClient& m_client;
    SyncArchive& m_archive;
    SyncState& m_state;
    QString m_statePath;
    Counts m_counts;
    QString m_error;
    QList<SyncRecord> m_records; // the records as the sync goes, in the order of the plan's indexes
    QList<bool> m_dropped;
    QList<SyncRecord> m_added;
    // How many of m_added have each card hash.
    QHash<QByteArray, int> m_addedHashes;
    QSet<QString> m_metAgain; // our cards found already on the server (sent before an interruption)
    qint64 m_lastSave = 0;
    // The batch of changes here not yet committed, and the records and counts from before it.
    bool m_batchOpen = false;
    int m_batchSize = 0;
    QList<SyncRecord> m_recordsBefore;
    QList<bool> m_droppedBefore;
    QList<SyncRecord> m_addedBefore;
    Counts m_countsBefore;
};
