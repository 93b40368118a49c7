/*
 * Checks the sync planner and the sync state file with Qt data-driven tests. Each plan_data row
 * gives the records of the last sync, the server's href-to-etag map and the local cards. plan()
 * passes them to planSync and compares the resulting actions field by field. pairByContent first
 * builds a plan with planSync, then hands it and the server cards' hashes to the free function of
 * the same name. The remaining tests check recordsDamage on malformed record lists and SyncState's
 * save and load, including the files it must refuse.
 */
#include "carddav/SyncPlan.h"
#include "carddav/SyncState.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// A card about `who`, with `phone` to tell its versions apart.
AddressCard card(const QString& who, const QString& phone = {}, const QString& name = {})
{
    AddressCard c;
    // All three fields are always set, to empty strings when not given.
    c[CardField::Cognome] = who;
    c[CardField::Nome] = name;
    c[CardField::Telefono] = phone;
    return c;
}

SyncRecord record(const QString& href, const QByteArray& etag, qint64 row, const AddressCard& c)
{
    // The hash and fields are taken from `c`, so the record describes the card as it was at the
    // last sync. A later local edit such as rossi2 then differs from it.
    return {href, etag, row, cardHash(c), cardFields(c)};
}

// Our cards, at rows 1, 2, ... unless given.
QList<StoredCard> stored(const QList<AddressCard>& cards, QList<qint64> rows = {})
{
    QList<StoredCard> out;
    for (qsizetype i = 0; i < cards.size(); ++i)
        out.append({i < rows.size() ? rows[i] : i + 1, cards[i], cardHash(cards[i])});
    return out;
}

using Server = QHash<QString, QByteArray>;
using A = SyncAction;

} // namespace

// These declarations let QTest::addColumn and QFETCH carry these types.
Q_DECLARE_METATYPE(QList<SyncRecord>)
Q_DECLARE_METATYPE(QList<StoredCard>)
Q_DECLARE_METATYPE(Server)
Q_DECLARE_METATYPE(QList<SyncAction>)

class TestSyncPlan : public QObject
{
    Q_OBJECT

    static void compare(const QList<SyncAction>& got, const QList<SyncAction>& expected)
    {
        // The shared prefix is compared first, so a wrong list reports its first differing action
        // rather than only a size. The kind is cast to int so that QCOMPARE can print it.
        for (qsizetype i = 0; i < std::min(got.size(), expected.size()); ++i) {
            QCOMPARE(int(got[i].kind), int(expected[i].kind));
            QCOMPARE(got[i].local, expected[i].local);
            QCOMPARE(got[i].record, expected[i].record);
            QCOMPARE(got[i].href, expected[i].href);
            QCOMPARE(got[i].etag, expected[i].etag);
        }
        QCOMPARE(got.size(), expected.size());
    }

private slots:
    void plan_data()
    {
        QTest::addColumn<QList<SyncRecord>>("records");
        QTest::addColumn<Server>("server");
        QTest::addColumn<QList<StoredCard>>("local");
        QTest::addColumn<QList<SyncAction>>("expected");

        const AddressCard rossi = card("Rossi", "1"), rossi2 = card("Rossi", "2"), verdi = card("Verdi");
        // The baseline for most rows: rossi at row 1, synced as /r.vcf with etag e1. A change on
        // the server shows as a new etag, and a change here shows as a card that differs from the
        // recorded one.
        const QList<SyncRecord> synced = {record("/r.vcf", "e1", 1, rossi)};

        // With no records, every local card is uploaded and every href is downloaded, with record
        // -1. The expected list puts /a.vcf before /b.vcf although a QHash has no fixed order, so
        // the downloads must come out sorted by href.
        QTest::newRow("first sync both ways")
            << QList<SyncRecord>{} << Server{{"/b.vcf", "x"}, {"/a.vcf", "y"}} << stored({rossi, verdi})
            << QList<SyncAction>{{A::Upload, 0, -1, {}, {}},
                                 {A::Upload, 1, -1, {}, {}},
                                 {A::Download, -1, -1, "/a.vcf", "y"},
                                 {A::Download, -1, -1, "/b.vcf", "x"}};
        QTest::newRow("nothing changed") << synced << Server{{"/r.vcf", "e1"}} << stored({rossi})
                                         << QList<SyncAction>{};
        // rossi2 differs only in its phone, so only the local side changed. The edit goes to the
        // same href, carrying the etag the server still has.
        QTest::newRow("edited here") << synced << Server{{"/r.vcf", "e1"}} << stored({rossi2})
                                     << QList<SyncAction>{{A::UploadEdit, 0, 0, "/r.vcf", "e1"}};
        // Only the etag moved, so the server's version replaces card 0, and the action carries the
        // new etag e2.
        QTest::newRow("edited there") << synced << Server{{"/r.vcf", "e2"}} << stored({rossi})
                                      << QList<SyncAction>{{A::DownloadEdit, 0, 0, "/r.vcf", "e2"}};
        // Both sides changed, so neither is applied. A Conflict keeps both the local index and the
        // new etag.
        QTest::newRow("edited on both sides") << synced << Server{{"/r.vcf", "e2"}} << stored({rossi2})
                                              << QList<SyncAction>{{A::Conflict, 0, 0, "/r.vcf", "e2"}};
        // No local card is at the recorded row and the server is unchanged, so the server copy is
        // deleted. The local index is -1.
        QTest::newRow("deleted here") << synced << Server{{"/r.vcf", "e1"}} << stored({})
                                      << QList<SyncAction>{{A::DeleteRemote, -1, 0, "/r.vcf", "e1"}};
        // The href is gone from the server and the card here is unchanged, so the local card is
        // deleted. There is no etag to carry.
        QTest::newRow("deleted there") << synced << Server{} << stored({rossi})
                                       << QList<SyncAction>{{A::DeleteLocal, 0, 0, "/r.vcf", {}}};
        // Gone on both sides, so only the record itself is dropped.
        QTest::newRow("deleted on both sides")
            << synced << Server{} << stored({}) << QList<SyncAction>{{A::Forget, -1, 0, "/r.vcf", {}}};
        // The server's edit wins over the local deletion. The download reuses record 0, so it
        // stays tied to /r.vcf.
        QTest::newRow("deleted here, edited there: the edit comes back")
            << synced << Server{{"/r.vcf", "e2"}} << stored({})
            << QList<SyncAction>{{A::Download, -1, 0, "/r.vcf", "e2"}};
        // The local edit wins over the server deletion. It is uploaded as a new card, with no href
        // or etag, but still tied to record 0.
        QTest::newRow("edited here, deleted there: ours goes back")
            << synced << Server{} << stored({rossi2}) << QList<SyncAction>{{A::Upload, 0, 0, {}, {}}};
        // Same content at row 7 instead of row 1: row 1 is empty, so this is a deletion plus a new
        // upload, not a match.
        QTest::newRow("a card at another row is another card")
            << synced << Server{{"/r.vcf", "e1"}} << stored({rossi}, {7})
            << QList<SyncAction>{{A::DeleteRemote, -1, 0, "/r.vcf", "e1"}, {A::Upload, 0, -1, {}, {}}};

        // A record follows its row whatever fields change, so that the server card is updated in
        // place and keeps what the archive does not hold (a photo, a birthday, its UID).
        const AddressCard sparse = card("Ferri", "333", "Marco");
        // Each loop row changes two of the three fields of sparse at the same row 1, and each
        // still expects an UploadEdit of /f.vcf.
        const QList<SyncRecord> sparseSynced = {record("/f.vcf", "e1", 1, sparse)};
        // The pairs are deduced as std::pair<const char*, AddressCard>, so `name` can feed the %s
        // of addRow.
        for (const auto& [name, edited] : {std::pair{"surname and name", card("Fabbri", "333", "Luca")},
                                           std::pair{"name and phone", card("Ferri", "444", "Luca")},
                                           std::pair{"surname and phone", card("Fabbri", "444", "Marco")}}) {
            QTest::addRow("%s changed here: edited in place", name)
                << sparseSynced << Server{{"/f.vcf", "e1"}} << stored({edited})
                << QList<SyncAction>{{A::UploadEdit, 0, 0, "/f.vcf", "e1"}};
        }
        // Every field changed: the same row, below a card that is as it was, still holds it.
        QTest::newRow("all changed below a steady card: edited in place")
            << QList<SyncRecord>{record("/f.vcf", "e1", 1, sparse), record("/r.vcf", "e1", 2, rossi)}
            << Server{{"/f.vcf", "e1"}, {"/r.vcf", "e1"}} << stored({card("Bianchi", "999", "Ugo"), rossi})
            << QList<SyncAction>{{A::UploadEdit, 0, 0, "/f.vcf", "e1"}};
        // ... but the last row, with nothing of the card recorded there, may be a new card that
        // took the row of a deleted one.
        QTest::newRow("last row given to another card: a deletion and a new card")
            << QList<SyncRecord>{record("/r.vcf", "e1", 1, rossi), record("/f.vcf", "e1", 2, sparse)}
            << Server{{"/f.vcf", "e1"}, {"/r.vcf", "e1"}} << stored({rossi, card("Bianchi", "999", "Ugo")})
            << QList<SyncAction>{{A::DeleteRemote, -1, 1, "/f.vcf", "e1"}, {A::Upload, 1, -1, {}, {}}};

        // A server card the archive does not hold is never deleted there.
        const QList<SyncRecord> keptThere = {{"/x.vcf", "e1", 0, {}, {}}};
        // A record at row 0 with no hash stands for a server card with no local card;
        // damage_data's "sound" row shows it is accepted. While its etag holds, nothing is done
        // with it, and rossi is uploaded as new.
        QTest::newRow("kept there, unchanged") << keptThere << Server{{"/x.vcf", "e1"}} << stored({rossi})
                                               << QList<SyncAction>{{A::Upload, 0, -1, {}, {}}};
        // A new etag on such a card brings it down, reusing record 0.
        QTest::newRow("kept there, changed: read again") << keptThere << Server{{"/x.vcf", "e2"}} << stored({})
                                                         << QList<SyncAction>{{A::Download, -1, 0, "/x.vcf", "e2"}};
        // Once the server drops it, the record is only forgotten.
        QTest::newRow("kept there, deleted there")
            << keptThere << Server{} << stored({}) << QList<SyncAction>{{A::Forget, -1, 0, "/x.vcf", {}}};
        // rossi at row 1 matches the record. The equal card at row 2 has none, so it is uploaded
        // as index 1.
        QTest::newRow("two equal cards, one synced") << synced << Server{{"/r.vcf", "e1"}} << stored({rossi, rossi})
                                                     << QList<SyncAction>{{A::Upload, 1, -1, {}, {}}};
    }

    void plan()
    {
        QFETCH(QList<SyncRecord>, records);
        QFETCH(Server, server);
        QFETCH(QList<StoredCard>, local);
        QFETCH(QList<SyncAction>, expected);
        compare(planSync(records, server, local), expected);
    }

    // Cards new on each side that are equal pair one to one; the rest goes across.
    void pairByContent()
    {
        const AddressCard rossi = card("Rossi", "1"), verdi = card("Verdi", "2"), neri = card("Neri");
        const QList<StoredCard> local = stored({rossi, verdi, rossi, neri});
        const Server server{{"/a.vcf", "1"}, {"/b.vcf", "2"}, {"/c.vcf", "3"}};
        // With no records this plan holds four uploads (indexes 0 to 3) and three downloads, which
        // pairByContent then rewrites.
        QList<SyncAction> plan = planSync({}, server, local);
        ::pairByContent(
            plan, local,
            {{"/a.vcf", cardHash(rossi)}, {"/b.vcf", cardHash(verdi)}, {"/c.vcf", cardHash(card("Gialli"))}});
        // The first rossi (index 0) takes /a.vcf and verdi takes /b.vcf. The second rossi has no
        // equal server card left, so it stays an upload, like neri. /c.vcf hashes as Gialli,
        // matches nothing, and stays a download. Each Pair keeps the local index and the
        // download's href and etag.
        compare(plan, {{A::Upload, 2, -1, {}, {}},
                       {A::Upload, 3, -1, {}, {}},
                       {A::Pair, 0, -1, "/a.vcf", "1"},
                       {A::Pair, 1, -1, "/b.vcf", "2"},
                       {A::Download, -1, -1, "/c.vcf", "3"}});

        // Edited here and deleted there, the card meets its own copy sent before an interruption.
        QList<SyncAction> again = planSync({record("/old.vcf", "e1", 1, card("Rossi", "0"))}, {{"/new.vcf", "n1"}},
                                           stored({rossi}));
        ::pairByContent(again, stored({rossi}), {{"/new.vcf", cardHash(rossi)}});
        // planSync gives an upload of card 0 plus a download of /new.vcf. Equal hashes turn both
        // into a single Pair, and record 0 is dropped from the result.
        compare(again, {{A::Pair, 0, -1, "/new.vcf", "n1"}});
    }

    void damage_data()
    {
        QTest::addColumn<QList<SyncRecord>>("records");
        QTest::addColumn<bool>("damaged");
        const AddressCard a = card("A"), b = card("B");
        // Sound: distinct hrefs and rows, plus two row-0 records without a hash, which may repeat.
        QTest::newRow("sound") << QList<SyncRecord>{record("/a", "1", 1, a),
                                                    record("/b", "1", 2, b),
                                                    {"/x", "1", 0, {}, {}},
                                                    {"/y", "1", 0, {}, {}}}
                               << false;
        QTest::newRow("the same href twice")
            << QList<SyncRecord>{record("/a", "1", 1, a), record("/a", "1", 2, b)} << true;
        // Two hrefs that claim the same row 1 count as damage.
        QTest::newRow("the same card twice")
            << QList<SyncRecord>{record("/a", "1", 1, a), record("/b", "1", 1, a)} << true;
        // A non-zero row needs a hash; only row 0 may go without one.
        QTest::newRow("a card without its hash") << QList<SyncRecord>{{"/a", "1", 3, {}, {}}} << true;
        QTest::newRow("no href") << QList<SyncRecord>{record("", "1", 1, a)} << true;
        QTest::newRow("a row below zero") << QList<SyncRecord>{record("/a", "1", -4, a)} << true;
    }

    void damage()
    {
        QFETCH(QList<SyncRecord>, records);
        QFETCH(bool, damaged);
        // An empty result from recordsDamage means the records are sound.
        QCOMPARE(!recordsDamage(records).isEmpty(), damaged);
    }

    // The settings survive a save and a load, whatever their text; an earlier version's file,
    // with the records in it, gives its settings alone.
    void settingsSurviveSaveAndLoad()
    {
        QTemporaryDir dir;
        SyncState state;
        // Quotes, a backslash, an accented letter and a tab check that the saved text is escaped
        // and read back unchanged.
        state.server = QStringLiteral("https://dav.example.org/\"a\\b\"/");
        state.user = QStringLiteral("mario.rossi@esempio.it");
        state.book = QStringLiteral("https://dav.example.org/rubriche/perché/\t");
        // The "sub" folder does not exist yet, so save has to create it.
        const QString path = dir.filePath(QStringLiteral("sub/state.json"));
        QVERIFY(state.save(path));
        SyncState read;
        QVERIFY(read.load(path));
        QCOMPARE(read.server, state.server);
        QCOMPARE(read.user, state.user);
        QCOMPARE(read.book, state.book);

        QFile old(dir.filePath(QStringLiteral("old.json")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        // A file of the older format, with a token and a cards map, must still load and give its
        // settings.
        old.write("{\"server\":\"https://s/\",\"user\":\"u\",\"book\":\"https://s/b/\",\"token\":\"t\","
                  "\"cards\":{\"x\":1}}");
        old.close();
        QVERIFY(read.load(old.fileName()));
        QCOMPARE(read.book, QStringLiteral("https://s/b/"));
    }

    // A file that is not a settings file is refused at once: a FIFO (which would hold the
    // program), one too large, one of another shape. A missing one is empty settings.
    void oddSettingsFilesRefused()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("fifo.json"));
        // mkfifo returns 0 on success. load must then refuse the FIFO rather than wait on it.
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        SyncState s;
        QVERIFY(!s.load(fifo));
        // A directory is refused as well.
        QVERIFY(!s.load(dir.path()));
        QFile large(dir.filePath(QStringLiteral("large.json")));
        QVERIFY(large.open(QIODevice::WriteOnly));
        // The padding alone is MaxSize bytes, so the whole file exceeds SyncState::MaxSize.
        large.write("{\"server\":\"" + QByteArray(SyncState::MaxSize, 'x') + "\"}");
        large.close();
        QVERIFY(!s.load(large.fileName()));
        QFile shape(dir.filePath(QStringLiteral("shape.json")));
        QVERIFY(shape.open(QIODevice::WriteOnly));
        // Valid JSON with the wrong value types is refused.
        shape.write("{\"server\":[\"https://s/\"],\"book\":7}");
        shape.close();
        QVERIFY(!s.load(shape.fileName()));
        // A missing file succeeds and leaves the settings empty.
        QVERIFY(s.load(dir.filePath(QStringLiteral("missing.json"))));
        QVERIFY(s.book.isEmpty());
    }
};

// QTEST_GUILESS_MAIN runs these tests under a QCoreApplication, with no widgets.
QTEST_GUILESS_MAIN(TestSyncPlan)
#include "tst_syncplan.moc"
