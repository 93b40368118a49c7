/*
 * Keeps a SyncArchive entirely in memory so sync tests can inspect and steer it. begin() copies
 * `now` into `before`, and each write method refuses to act while no batch is open. commit() drops
 * that copy and counts the batch; rollback() puts it back. Tests set failWrites or failCommits to
 * make writes or commits fail. lastRow lives outside Stored, so a rollback never hands out a row
 * number a second time.
 */
#pragma once

#include "carddav/SyncArchive.h"

#include <QMap>

#include <optional>

// The address book in memory, for the sync's tests: cards by row, and the records beside them,
// both taken back together by rollback().
class MemorySyncArchive : public SyncArchive
{
public:
    struct Stored
    {
        // Keyed by row. The map's key order lets cards() page with upperBound.
        QMap<qint64, AddressCard> cards;
        SyncRecords records;
        // The value readRecords() returns. A test clears it to make the records unreadable, and
        // resetRecords() sets it back.
        bool recordsReadable = true;
    };
    Stored now;
    qint64 lastRow = 0;
    bool failWrites = false;
    bool failCommits = false;
    int commits = 0;              // batches stored
    // Holds a value only between begin() and commit() or rollback(). Its presence is what marks a
    // batch as open.
    std::optional<Stored> before; // as it was when the open batch began

    QList<AddressCard> list() const { return now.cards.values(); }
    // Replaces the cards without a batch and leaves the records alone. New rows carry on from
    // lastRow: with lastRow 3, two cards get rows 4 and 5.
    void setList(const QList<AddressCard>& cards)
    {
        now.cards.clear();
        for (const AddressCard& c : cards)
            now.cards.insert(++lastRow, c);
    }
    // The row of the first card equal to `card`; 0 when there is none.
    qint64 rowOf(const AddressCard& card) const
    {
        for (auto it = now.cards.constBegin(); it != now.cards.constEnd(); ++it) {
            if (*it == card)
                return it.key();
        }
        return 0;
    }

    CardField::Sizes fieldSizes() const override { return CardField::defaultSizes; }
    // Pages in row order after `afterRow`. With rows 4, 5 and 9, afterRow 4 and most 1, only row 5
    // is returned, and the caller passes 5 to get the next page.
    bool cards(QList<StoredCard>& out, qint64 afterRow, int most) override
    {
        for (auto it = std::as_const(now.cards).upperBound(afterRow); it != now.cards.constEnd() && most > 0;
             ++it, --most)
            out.append({it.key(), *it, {}});
        return true;
    }
    // `from` is a cursor the caller keeps. Call 0 copies book and token with an empty list, and
    // each later call appends up to `most` entries. With 5 records and most 2, from goes 0, 2, 4,
    // 5. The data is copied even when false is returned.
    bool readRecords(SyncRecords& out, qint64& from, int most) override
    {
        if (from == 0) {
            out = now.records;
            out.list.clear();
        }
        const qsizetype end = std::min(now.records.list.size(), qsizetype(from) + most);
        for (; from < end; ++from)
            out.list.append(now.records.list[from]);
        return now.recordsReadable;
    }
    bool begin() override
    {
        // Batches don't nest: a second begin() while one is open is refused.
        if (before)
            return false;
        before = now;
        return true;
    }
    bool commit() override
    {
        // A failed commit leaves the batch open, so the caller still has to call rollback().
        if (!before || failCommits)
            return false;
        before.reset();
        ++commits;
        return true;
    }
    void rollback() override
    {
        // Restores cards and records only. lastRow and commits keep their values.
        if (before)
            now = *before;
        before.reset();
    }
    qint64 add(const AddressCard& card) override
    {
        // Returns 0 on failure, a value no row can have, since rows start at 1.
        if (failWrites || !before)
            return 0;
        now.cards.insert(++lastRow, card);
        return lastRow;
    }
    bool replace(qint64 row, const AddressCard& card) override
    {
        if (failWrites || !before || !now.cards.contains(row))
            return false;
        now.cards[row] = card;
        return true;
    }
    // True only when exactly one card was removed. The row must exist.
    bool remove(qint64 row) override { return !failWrites && before && now.cards.remove(row) == 1; }
    bool keepRecord(const SyncRecord& r) override
    {
        if (failWrites || !before)
            return false;
        // Drops any older record with the same href, or with the same row when that row is
        // positive. This way each href and each real row is held once, and row 0 displaces
        // nothing.
        now.records.list.removeIf(
            [&](const SyncRecord& o) { return o.href == r.href || (r.row > 0 && o.row == r.row); });
        now.records.list.append(r);
        return true;
    }
    bool dropRecord(const QString& href) override
    {
        if (failWrites || !before)
            return false;
        now.records.list.removeIf([&](const SyncRecord& o) { return o.href == href; });
        return true;
    }
    bool resetRecords(const QString& book) override
    {
        if (failWrites || !before)
            return false;
        // Clears the list and the token as well, keeping only the new book name.
        now.records = SyncRecords();
        now.records.book = book;
        now.recordsReadable = true;
        return true;
    }
    bool setToken(const QByteArray& token) override
    {
        if (failWrites || !before)
            return false;
        now.records.token = token;
        return true;
    }
};
