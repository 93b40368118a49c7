#pragma once

#include "addressbook/AddressCard.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// What was true of one server card at the end of the last sync: where it is on the server, the
// server's version of it then, and the archive's card it is (by its row) as it was then (as a
// hash, so that the bookkeeping holds no personal data).
struct SyncRecord
{
    QString href;      // the card's path on the server, as the server wrote it
    QByteArray etag;   // the server's version at the last sync
    qint64 row = 0;    // the archive's card; 0 when the archive does not hold it (kept only there)
    QByteArray hash;   // our card at the last sync (cardHash); empty when row is 0
    QByteArray fields; // a short digest of each field then (cardFields)
    bool operator==(const SyncRecord&) const = default;
};

// The records of one archive's sync with one address book.
struct SyncRecords
{
    QString book;     // the address book they are about
    QByteArray token; // the server's sync token at the end of the last complete sync
    QList<SyncRecord> list;
};

// Why records cannot be trusted (the same href or card twice, a card without its hash...); empty
// when they can. Records that are not trusted are never acted on.
QString recordsDamage(const QList<SyncRecord>& records);

// One card of the archive as a sync reads it: its row, its fields, and their hash.
struct StoredCard
{
    qint64 row = 0;
    AddressCard card;
    QByteArray hash; // cardHash(card)
};

// The eleven fields as one value: equal cards, equal hashes.
QByteArray cardHash(const AddressCard& card);

// Each field as four hex digits ("-" when empty), dot-separated: enough to tell which fields of a
// card changed, too little to read them back.
QByteArray cardFields(const AddressCard& card);

// One step of a sync.
struct SyncAction
{
    enum Kind {
        Upload,       // our new card: created on the server (If-None-Match: *)
        UploadEdit,   // our edited card: merged into the server's card (If-Match)
        Download,     // a server card new to us: added here
        DownloadEdit, // a server card edited there: replaces ours
        DeleteRemote, // deleted here: deleted on the server (If-Match)
        DeleteLocal,  // deleted on the server: deleted here
        Conflict,     // edited on both sides: both kept on both sides
        Forget,       // deleted on both sides: only the record goes
        Pair,         // our card and a server card equal to it, neither recorded: only recorded
    };
    Kind kind;
    int local = -1;  // index into the archive's cards, when the action starts from one
    int record = -1; // index into the records of the last sync
    QString href;    // the server card concerned, when there is one
    QByteArray etag; // its version now
    bool operator==(const SyncAction&) const = default;
};

// Decides what a sync does, given the last sync's records (trusted), the server's cards now (href
// -> ETag) and our cards now. A record follows its card by row, whatever fields changed; a card
// new here and a server card new to the records are left as Upload and Download (record -1), for
// pairByContent. Linear in the number of cards; the same inputs give the same plan, in a fixed
// order.
QList<SyncAction> planSync(const QList<SyncRecord>& records, const QHash<QString, QByteArray>& server,
                           const QList<StoredCard>& local);

// Pairs the cards to be sent with the server cards new to the records that are equal to them (by
// hash): an Upload of local card i and a Download of href h whose cards hash alike become one
// Pair, equal card for equal card.
// `serverHashes` gives the hash of each new server card that was read.
void pairByContent(QList<SyncAction>& plan, const QList<StoredCard>& local,
                   const QHash<QString, QByteArray>& serverHashes);
