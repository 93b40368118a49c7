#include "carddav/SyncPlan.h"
#include "carddav/SyncState.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// A card about `who`, with `phone` to tell its versions apart.
AddressCard card(const QString& who, const QString& phone = {})
{
    AddressCard c;
    c[CardField::Cognome] = who;
    c[CardField::Telefono] = phone;
    return c;
}

SyncRecord record(const QString& href, const QByteArray& etag, const AddressCard& c)
{
    return {href, etag, cardHash(c), cardIdentity(c), cardFields(c)};
}

using Server = QHash<QString, QByteArray>;
using A = SyncAction;

} // namespace

Q_DECLARE_METATYPE(QList<SyncRecord>)
Q_DECLARE_METATYPE(QList<AddressCard>)
Q_DECLARE_METATYPE(Server)
Q_DECLARE_METATYPE(QList<SyncAction>)

class TestSyncPlan : public QObject
{
    Q_OBJECT

private slots:
    void plan_data()
    {
        QTest::addColumn<QList<SyncRecord>>("records");
        QTest::addColumn<Server>("server");
        QTest::addColumn<QList<AddressCard>>("local");
        QTest::addColumn<QList<SyncAction>>("expected");

        const AddressCard rossi = card("Rossi", "1"), rossi2 = card("Rossi", "2"), verdi = card("Verdi");
        const QList<SyncRecord> synced = {record("/r.vcf", "e1", rossi)};

        QTest::newRow("first sync both ways")
            << QList<SyncRecord>{} << Server{{"/b.vcf", "x"}, {"/a.vcf", "y"}} << QList<AddressCard>{rossi, verdi}
            << QList<SyncAction>{{A::Upload, 0, -1, {}, {}},
                                 {A::Upload, 1, -1, {}, {}},
                                 {A::Download, -1, -1, "/a.vcf", "y"},
                                 {A::Download, -1, -1, "/b.vcf", "x"}};
        QTest::newRow("nothing changed") << synced << Server{{"/r.vcf", "e1"}} << QList<AddressCard>{rossi}
                                         << QList<SyncAction>{};
        QTest::newRow("edited here") << synced << Server{{"/r.vcf", "e1"}} << QList<AddressCard>{rossi2}
                                     << QList<SyncAction>{{A::UploadEdit, 0, 0, "/r.vcf", "e1"}};
        QTest::newRow("edited there") << synced << Server{{"/r.vcf", "e2"}} << QList<AddressCard>{rossi}
                                      << QList<SyncAction>{{A::DownloadEdit, 0, 0, "/r.vcf", "e2"}};
        QTest::newRow("edited on both sides") << synced << Server{{"/r.vcf", "e2"}} << QList<AddressCard>{rossi2}
                                              << QList<SyncAction>{{A::Conflict, 0, 0, "/r.vcf", "e2"}};
        QTest::newRow("deleted here") << synced << Server{{"/r.vcf", "e1"}} << QList<AddressCard>{}
                                      << QList<SyncAction>{{A::DeleteRemote, -1, 0, "/r.vcf", "e1"}};
        QTest::newRow("deleted there") << synced << Server{} << QList<AddressCard>{rossi}
                                       << QList<SyncAction>{{A::DeleteLocal, 0, 0, "/r.vcf", {}}};
        QTest::newRow("deleted on both sides")
            << synced << Server{} << QList<AddressCard>{} << QList<SyncAction>{{A::Forget, -1, 0, "/r.vcf", {}}};
        QTest::newRow("deleted here, edited there: the edit comes back")
            << synced << Server{{"/r.vcf", "e2"}} << QList<AddressCard>{}
            << QList<SyncAction>{{A::Download, -1, 0, "/r.vcf", "e2"}};
        QTest::newRow("edited here, deleted there: ours goes back")
            << synced << Server{} << QList<AddressCard>{rossi2} << QList<SyncAction>{{A::Upload, 0, 0, {}, {}}};
        QTest::newRow("another person here: a new card and a deletion")
            << synced << Server{{"/r.vcf", "e1"}} << QList<AddressCard>{verdi}
            << QList<SyncAction>{{A::DeleteRemote, -1, 0, "/r.vcf", "e1"}, {A::Upload, 0, -1, {}, {}}};
        // Renamed here: the server card is updated in place, so that what the archive does not
        // hold stays there.
        auto person = [](const QString& surname, const QString& name, const QString& phone, const QString& city) {
            AddressCard c;
            c[CardField::Cognome] = surname;
            c[CardField::Nome] = name;
            c[CardField::Telefono] = phone;
            c[CardField::Citta] = city;
            return c;
        };
        const AddressCard ferri = person("Ferri", "Marco", "333", "Bologna");
        const QList<SyncRecord> ferriSynced = {record("/f.vcf", "e1", ferri)};
        QTest::newRow("surname changed here") << ferriSynced << Server{{"/f.vcf", "e1"}}
                                              << QList<AddressCard>{person("Ferrini", "Marco", "333", "Bologna")}
                                              << QList<SyncAction>{{A::UploadEdit, 0, 0, "/f.vcf", "e1"}};
        AddressCard company = ferri;
        company[CardField::Societa] = "Officine";
        QTest::newRow("company given here") << ferriSynced << Server{{"/f.vcf", "e1"}} << QList<AddressCard>{company}
                                            << QList<SyncAction>{{A::UploadEdit, 0, 0, "/f.vcf", "e1"}};
        QTest::newRow("renamed here, edited there") << ferriSynced << Server{{"/f.vcf", "e2"}}
                                                    << QList<AddressCard>{person("Ferrini", "Marco", "333", "Bologna")}
                                                    << QList<SyncAction>{{A::Conflict, 0, 0, "/f.vcf", "e2"}};
        QTest::newRow("renamed here, deleted there: ours goes back")
            << ferriSynced << Server{} << QList<AddressCard>{person("Ferrini", "Marco", "333", "Bologna")}
            << QList<SyncAction>{{A::Upload, 0, 0, {}, {}}};
        QTest::newRow("the more alike of two renamed cards")
            << ferriSynced << Server{{"/f.vcf", "e1"}}
            << QList<AddressCard>{person("Ferrini", "Marco", "999", "Bologna"),
                                  person("Ferrini", "Marco", "333", "Bologna")}
            << QList<SyncAction>{{A::UploadEdit, 1, 0, "/f.vcf", "e1"}, {A::Upload, 0, -1, {}, {}}};
        QTest::newRow("whole name changed: another person")
            << ferriSynced << Server{{"/f.vcf", "e1"}}
            << QList<AddressCard>{person("Bianchi", "Luca", "333", "Bologna")}
            << QList<SyncAction>{{A::DeleteRemote, -1, 0, "/f.vcf", "e1"}, {A::Upload, 0, -1, {}, {}}};
        QTest::newRow("renamed and most else changed: another person")
            << ferriSynced << Server{{"/f.vcf", "e1"}} << QList<AddressCard>{person("Ferrini", "Marco", "444", "Roma")}
            << QList<SyncAction>{{A::DeleteRemote, -1, 0, "/f.vcf", "e1"}, {A::Upload, 0, -1, {}, {}}};
        SyncRecord oldRecord = ferriSynced[0];
        oldRecord.fields.clear(); // kept before the fields' digest was: not recognised
        QTest::newRow("renamed, record without digest")
            << QList<SyncRecord>{oldRecord} << Server{{"/f.vcf", "e1"}}
            << QList<AddressCard>{person("Ferrini", "Marco", "333", "Bologna")}
            << QList<SyncAction>{{A::DeleteRemote, -1, 0, "/f.vcf", "e1"}, {A::Upload, 0, -1, {}, {}}};
        QTest::newRow("two equal cards, one synced")
            << synced << Server{{"/r.vcf", "e1"}} << QList<AddressCard>{rossi, rossi}
            << QList<SyncAction>{{A::Upload, 1, -1, {}, {}}};
        QTest::newRow("two records of equal cards, one deleted here")
            << QList<SyncRecord>{record("/r.vcf", "e1", rossi), record("/s.vcf", "e1", rossi)}
            << Server{{"/r.vcf", "e1"}, {"/s.vcf", "e1"}} << QList<AddressCard>{rossi}
            << QList<SyncAction>{{A::DeleteRemote, -1, 1, "/s.vcf", "e1"}};
    }

    void plan()
    {
        QFETCH(QList<SyncRecord>, records);
        QFETCH(Server, server);
        QFETCH(QList<AddressCard>, local);
        QFETCH(QList<SyncAction>, expected);
        const QList<SyncAction> got = planSync(records, server, local);
        for (qsizetype i = 0; i < std::min(got.size(), expected.size()); ++i) {
            QCOMPARE(int(got[i].kind), int(expected[i].kind));
            QCOMPARE(got[i].local, expected[i].local);
            QCOMPARE(got[i].record, expected[i].record);
            QCOMPARE(got[i].href, expected[i].href);
            QCOMPARE(got[i].etag, expected[i].etag);
        }
        QCOMPARE(got.size(), expected.size());
    }

    // A card's identity does not change with case or blanks, nor with the other fields.
    // The state written and read back is the same, whatever the server put in its hrefs, ETags
    // and token: quotes, backslashes, control characters, letters beyond ASCII.
    void stateSurvivesSaveAndLoad()
    {
        QTemporaryDir dir;
        SyncState state;
        state.server = QStringLiteral("https://dav.example.org/\"a\\b\"/");
        state.user = QStringLiteral("mario.rossi@esempio.it");
        state.book = QStringLiteral("https://dav.example.org/rubriche/perché/");
        state.token = "http://example.org/sync/\"1\"\t\\2";
        state.records = {record(QStringLiteral("/r/perché \"già\".vcf"), "W/\"x\\y\"", card(QStringLiteral("Rossi"))),
                         record(QStringLiteral("/r/a\u0001b\nc.vcf"), "\"\x7f\x1f\"", card(QStringLiteral("Verdi"))),
                         {QStringLiteral("/r/senza-nome.vcf"), "\"3\"", {}, {}, {}}};
        const QString path = dir.filePath(QStringLiteral("sub/state.json"));
        QVERIFY(state.save(path));
        SyncState read;
        QVERIFY(read.load(path));
        QCOMPARE(read.server, state.server);
        QCOMPARE(read.user, state.user);
        QCOMPARE(read.book, state.book);
        QCOMPARE(read.token, state.token);
        QCOMPARE(read.records, state.records);
    }

    void identity()
    {
        AddressCard a = card("De  Luca"), b = card("de luca", "123");
        b[CardField::Citta] = "Bari";
        QCOMPARE(cardIdentity(a), cardIdentity(b));
        QVERIFY(cardHash(a) != cardHash(b));
        b[CardField::Nome] = "Ada";
        QVERIFY(cardIdentity(a) != cardIdentity(b));
    }
};

QTEST_GUILESS_MAIN(TestSyncPlan)
#include "tst_syncplan.moc"
