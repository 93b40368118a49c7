#pragma once

#include "addressbook/AddressCard.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// What was true of one card at the end of the last sync: where it is on the server, the
// server's version of it then, and our card then (as a hash, so that the bookkeeping holds no
// personal data).
struct SyncRecord
{
    QString href;        // the card's path on the server
    QByteArray etag;     // the server's version at the last sync
    QByteArray hash;     // our card at the last sync (cardHash)
    QByteArray identity; // who the card is about (cardIdentity), to tell an edit from a new card
    QByteArray fields;   // a short digest of each field (cardFields), to recognise a renamed card
    bool operator==(const SyncRecord&) const = default;
};

// The eleven fields as one value: equal cards, equal hashes.
QByteArray cardHash(const AddressCard& card);
// Surname, name and company, case and blanks aside: a card edited here keeps its identity
// unless one of these changes.
QByteArray cardIdentity(const AddressCard& card);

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
    };
    Kind kind;
    int local = -1;  // index into the archive's cards, when the action starts from one
    int record = -1; // index into the records of the last sync
    QString href;    // the server card concerned, when there is one
    QByteArray etag; // its version now
    bool operator==(const SyncAction&) const = default;
};

// Decides what a sync does, given the last sync's records, the server's cards now (href ->
// ETag) and our cards now. Pure: the same inputs give the same plan, in a fixed order.
QList<SyncAction> planSync(const QList<SyncRecord>& records, const QHash<QString, QByteArray>& server,
                           const QList<AddressCard>& local);
