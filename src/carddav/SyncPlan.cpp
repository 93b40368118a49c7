#include "carddav/SyncPlan.h"

#include <QCryptographicHash>
#include <QSet>

#include <algorithm>

QByteArray cardHash(const AddressCard& card)
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (const QString& f : card.field) {
        h.addData(f.toUtf8());
        h.addData(QByteArrayView("\x1f", 1));
    }
    return h.result().toHex();
}

QByteArray cardIdentity(const AddressCard& card)
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (int f : {CardField::Cognome, CardField::Nome, CardField::Societa}) {
        h.addData(card[f].simplified().toCaseFolded().toUtf8());
        h.addData(QByteArrayView("\x1f", 1));
    }
    return h.result().toHex();
}

QByteArray cardFields(const AddressCard& card)
{
    QByteArray out;
    for (const QString& f : card.field) {
        if (!out.isEmpty())
            out += '.';
        const QString v = f.simplified().toCaseFolded();
        out += v.isEmpty() ? QByteArray("-")
                           : QCryptographicHash::hash(v.toUtf8(), QCryptographicHash::Sha1).toHex().left(4);
    }
    return out;
}

namespace {

// How surely `card` is the card of `fields` renamed (surname, name or company changed): 0 when it
// is not. One part of the name must stay as it was, and of the other fields filled on either
// side at least as many stay as change; the more stay, the surer.
int renameScore(const QByteArray& fields, const AddressCard& card)
{
    const QList<QByteArray> was = fields.split('.');
    const QList<QByteArray> now = cardFields(card).split('.');
    if (was.size() != now.size())
        return 0;
    bool namePartKept = false;
    int same = 0, changed = 0;
    for (int f = 0; f < was.size(); ++f) {
        const bool identity = f == CardField::Cognome || f == CardField::Nome || f == CardField::Societa;
        if (identity) {
            namePartKept = namePartKept || (was[f] != "-" && was[f] == now[f]);
        } else if (was[f] != "-" || now[f] != "-") {
            if (was[f] == now[f])
                ++same;
            else
                ++changed;
        }
    }
    return namePartKept && same >= changed ? 1 + same : 0;
}

} // namespace

QList<SyncAction> planSync(const QList<SyncRecord>& records, const QHash<QString, QByteArray>& server,
                           const QList<AddressCard>& local)
{
    // Our cards that are as they were at the last sync, matched one to one with their records.
    QMultiHash<QByteArray, int> recordByHash;
    for (int r = 0; r < records.size(); ++r)
        recordByHash.insert(records[r].hash, r);
    QList<int> localOf(records.size(), -1);
    QList<int> freshLocal; // cards with no record: new or edited here
    for (int i = 0; i < local.size(); ++i) {
        const QByteArray h = cardHash(local[i]);
        int match = -1;
        for (auto it = recordByHash.find(h); it != recordByHash.end() && it.key() == h; ++it) {
            if (localOf[*it] < 0 && (match < 0 || *it < match))
                match = *it;
        }
        if (match >= 0)
            localOf[match] = i;
        else
            freshLocal.append(i);
    }
    // A record whose card is gone, and a fresh card about the same person: the card was edited.
    QList<int> editedLocal(records.size(), -1);
    QList<bool> paired(local.size(), false);
    for (int r = 0; r < records.size(); ++r) {
        if (localOf[r] >= 0)
            continue;
        for (int i : freshLocal) {
            if (!paired[i] && cardIdentity(local[i]) == records[r].identity) {
                editedLocal[r] = i;
                paired[i] = true;
                break;
            }
        }
    }
    // Still unmatched: a card renamed here (surname, name or company changed) keeps its server
    // card, so that what the archive does not hold (photo, other phones, UID) stays there. Each
    // record takes the fresh card most like it.
    for (int r = 0; r < records.size(); ++r) {
        if (localOf[r] >= 0 || editedLocal[r] >= 0 || records[r].fields.isEmpty())
            continue;
        int best = -1, bestScore = 0;
        for (int i : freshLocal) {
            if (paired[i])
                continue;
            const int score = renameScore(records[r].fields, local[i]);
            if (score > bestScore) {
                best = i;
                bestScore = score;
            }
        }
        if (best >= 0) {
            editedLocal[r] = best;
            paired[best] = true;
        }
    }

    QList<SyncAction> plan;
    QSet<QString> known;
    for (int r = 0; r < records.size(); ++r) {
        const SyncRecord& rec = records[r];
        known.insert(rec.href);
        const auto there = server.constFind(rec.href);
        const bool remoteGone = there == server.constEnd();
        const bool remoteChanged = !remoteGone && *there != rec.etag;
        const QByteArray etag = remoteGone ? QByteArray() : *there;
        const bool localSame = localOf[r] >= 0;
        const int edited = editedLocal[r];
        if (localSame) {
            if (remoteGone)
                plan.append({SyncAction::DeleteLocal, localOf[r], r, rec.href, {}});
            else if (remoteChanged)
                plan.append({SyncAction::DownloadEdit, localOf[r], r, rec.href, etag});
        } else if (edited >= 0) {
            if (remoteGone) // deleted there, edited here: ours goes back as a new card
                plan.append({SyncAction::Upload, edited, r, {}, {}});
            else if (remoteChanged)
                plan.append({SyncAction::Conflict, edited, r, rec.href, etag});
            else
                plan.append({SyncAction::UploadEdit, edited, r, rec.href, etag});
        } else {
            if (remoteGone)
                plan.append({SyncAction::Forget, -1, r, rec.href, {}});
            else if (remoteChanged) // deleted here, edited there: the server's edit wins
                plan.append({SyncAction::Download, -1, r, rec.href, etag});
            else
                plan.append({SyncAction::DeleteRemote, -1, r, rec.href, etag});
        }
    }
    for (int i : freshLocal) {
        if (!paired[i])
            plan.append({SyncAction::Upload, i, -1, {}, {}});
    }
    QStringList added;
    for (auto it = server.constBegin(); it != server.constEnd(); ++it) {
        if (!known.contains(it.key()))
            added.append(it.key());
    }
    std::sort(added.begin(), added.end());
    for (const QString& href : added)
        plan.append({SyncAction::Download, -1, -1, href, server.value(href)});
    return plan;
}
