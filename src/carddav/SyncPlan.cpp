#include "carddav/SyncPlan.h"

#include <QCryptographicHash>
#include <QSet>

#include <algorithm>

QByteArray cardHash(const AddressCard& card)
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (const QString& f : card.field) {
        h.addData(QByteArrayView(reinterpret_cast<const char*>(f.utf16()), f.size() * 2));
        h.addData(QByteArrayView("\x1f\0", 2));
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

QString recordsDamage(const QList<SyncRecord>& records)
{
    QSet<QString> hrefs;
    QSet<qint64> rows;
    hrefs.reserve(records.size());
    rows.reserve(records.size());
    for (const SyncRecord& r : records) {
        if (r.href.isEmpty())
            return QStringLiteral("una scheda senza indirizzo");
        if (hrefs.contains(r.href))
            return QStringLiteral("la scheda %1 registrata due volte").arg(r.href);
        hrefs.insert(r.href);
        if (r.row < 0 || (r.row > 0 && r.hash.isEmpty()))
            return QStringLiteral("la scheda %1 registrata in modo incompleto").arg(r.href);
        if (r.row > 0) {
            if (rows.contains(r.row))
                return QStringLiteral("una scheda della rubrica registrata per due schede del server");
            rows.insert(r.row);
        }
    }
    return {};
}

namespace {

// True when the fields of `now` keep at least one filled field of `was` (a field digest of the
// record): the same card edited, not a row given to another card.
bool keepsAField(const QByteArray& was, const AddressCard& now)
{
    const QList<QByteArray> before = was.split('.');
    const QList<QByteArray> after = cardFields(now).split('.');
    if (before.size() != after.size())
        return false;
    for (qsizetype f = 0; f < before.size(); ++f) {
        if (before[f] != "-" && before[f] == after[f])
            return true;
    }
    return false;
}

} // namespace

QList<SyncAction> planSync(const QList<SyncRecord>& records, const QHash<QString, QByteArray>& server,
                           const QList<StoredCard>& local)
{
    QHash<qint64, int> localByRow;
    localByRow.reserve(local.size());
    for (int i = 0; i < local.size(); ++i)
        localByRow.insert(local[i].row, i);

    // A new card takes a row above every row there is: a row below that of a card that is as it
    // was still holds the card it held, whatever its fields now.
    qint64 steadyBelow = 0;
    for (const SyncRecord& r : records) {
        const int i = r.row > 0 ? localByRow.value(r.row, -1) : -1;
        if (i >= 0 && local[i].hash == r.hash)
            steadyBelow = std::max(steadyBelow, r.row);
    }

    QList<SyncAction> plan;
    QList<bool> recorded(local.size(), false);
    QSet<QString> known;
    known.reserve(records.size());
    QList<int> uploads; // cards new here, after the records' actions
    for (int r = 0; r < records.size(); ++r) {
        const SyncRecord& rec = records[r];
        known.insert(rec.href);
        const auto there = server.constFind(rec.href);
        const bool remoteGone = there == server.constEnd();
        const bool remoteChanged = !remoteGone && *there != rec.etag;
        const QByteArray etag = remoteGone ? QByteArray() : *there;
        if (rec.row == 0) {
            // A server card the archive does not hold: never deleted from here.
            if (remoteGone)
                plan.append({SyncAction::Forget, -1, r, rec.href, {}});
            else if (remoteChanged)
                plan.append({SyncAction::Download, -1, r, rec.href, etag});
            continue;
        }
        int i = localByRow.value(rec.row, -1);
        if (i >= 0 && local[i].hash != rec.hash && rec.row > steadyBelow && !keepsAField(rec.fields, local[i].card)) {
            // Its row now holds a card with nothing of the one recorded: that one was deleted here,
            // and this one is new.
            uploads.append(i);
            recorded[i] = true;
            i = -1;
        }
        if (i >= 0) {
            recorded[i] = true;
            const bool localSame = local[i].hash == rec.hash;
            if (localSame) {
                if (remoteGone)
                    plan.append({SyncAction::DeleteLocal, i, r, rec.href, {}});
                else if (remoteChanged)
                    plan.append({SyncAction::DownloadEdit, i, r, rec.href, etag});
            } else if (remoteGone) { // deleted there, edited here: ours goes back as a new card
                plan.append({SyncAction::Upload, i, r, {}, {}});
            } else if (remoteChanged) {
                plan.append({SyncAction::Conflict, i, r, rec.href, etag});
            } else {
                plan.append({SyncAction::UploadEdit, i, r, rec.href, etag});
            }
        } else if (remoteGone) {
            plan.append({SyncAction::Forget, -1, r, rec.href, {}});
        } else if (remoteChanged) { // deleted here, edited there: the server's edit wins
            plan.append({SyncAction::Download, -1, r, rec.href, etag});
        } else {
            plan.append({SyncAction::DeleteRemote, -1, r, rec.href, etag});
        }
    }
    for (int i = 0; i < local.size(); ++i) {
        if (!recorded[i])
            uploads.append(i);
    }
    std::sort(uploads.begin(), uploads.end());
    for (int i : uploads)
        plan.append({SyncAction::Upload, i, -1, {}, {}});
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

void pairByContent(QList<SyncAction>& plan, const QList<StoredCard>& local,
                   const QHash<QString, QByteArray>& serverHashes)
{
    // Our cards to be sent, by hash, in order, each taken once: one edited here and deleted there
    // meets its own copy, sent before an interruption, as a new card does.
    QHash<QByteArray, QList<int>> newHere;
    for (int a = 0; a < plan.size(); ++a) {
        if (plan[a].kind == SyncAction::Upload)
            newHere[local[plan[a].local].hash].append(a);
    }
    if (newHere.isEmpty())
        return;
    QList<bool> gone(plan.size(), false);
    for (SyncAction& a : plan) {
        if (a.kind != SyncAction::Download || a.record >= 0)
            continue;
        const auto hash = serverHashes.constFind(a.href);
        if (hash == serverHashes.constEnd())
            continue;
        const auto equal = newHere.find(*hash);
        if (equal == newHere.end() || equal->isEmpty())
            continue;
        const int upload = equal->takeFirst();
        gone[upload] = true;
        a.kind = SyncAction::Pair;
        a.local = plan[upload].local;
    }
    qsizetype kept = 0;
    for (qsizetype a = 0; a < plan.size(); ++a) {
        if (!gone[a])
            plan[kept++] = plan[a];
    }
    plan.resize(kept);
}
