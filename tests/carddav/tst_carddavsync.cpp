// The sync against real servers on this machine: Radicale and Xandikos, each with a temporary
// store. Another client's changes (a phone's) are made with plain requests.
#include "carddav/CardDavClient.h"
#include "carddav/CardMerge.h"
#include "carddav/CardSync.h"

#include "DavServers.h"
#include "MemoryArchive.h"

#include <QFile>
#include <QTest>

#include <memory>

namespace {

AddressCard card(const QString& surname, const QString& phone = {})
{
    AddressCard c;
    c[CardField::Cognome] = surname;
    c[CardField::Nome] = QStringLiteral("Anna");
    c[CardField::Telefono] = phone;
    return c;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QList<AddressCard> sorted(QList<AddressCard> cards)
{
    std::sort(cards.begin(), cards.end(), [](const AddressCard& a, const AddressCard& b) { return a.field < b.field; });
    return cards;
}

} // namespace

class TestCardDavSync : public QObject
{
    Q_OBJECT

    std::unique_ptr<DavServer> m_servers[2];

    DavServer& server()
    {
        QFETCH_GLOBAL(int, kind);
        return *m_servers[kind];
    }

    std::unique_ptr<CardDavClient> client(DavServer& s)
    {
        return std::make_unique<CardDavClient>(s.url(), s.user(), s.password());
    }

    QUrl freshBook(DavServer& s) { return s.newBook(); }

    // The cards on the server as the archive reads them.
    QList<AddressCard> serverCards(DavServer& s, const QUrl& book, QList<CardDavClient::Card>* raw = nullptr)
    {
        auto c = client(s);
        QHash<QString, QByteArray> etags;
        QList<CardDavClient::Card> cards;
        if (!c->listCards(book, etags) || !c->fetch(book, etags.keys(), cards))
            qWarning() << c->errorString();
        QList<AddressCard> out;
        for (const CardDavClient::Card& v : cards)
            out.append(CardMerge::toCard(v.vcard).value_or(AddressCard()));
        if (raw)
            *raw = cards;
        return sorted(out);
    }

    bool phonePut(DavServer& s, const QUrl& book, const QString& name, const QByteArray& vcard,
                  const QByteArray& etag = {})
    {
        const CardDavClient::Reply r = client(s)->put(book.resolved(QUrl(name)), vcard, etag);
        if (!r.ok())
            qWarning() << r.status << r.error;
        return r.ok();
    }

    CardSync::Counts sync(DavServer& s, const QUrl& book, MemorySyncArchive& archive, SyncState& state,
                          bool* ok = nullptr, const std::function<void(CardDavClient&, int)>& during = {})
    {
        auto c = client(s);
        const QString path = s.stateDir() + QStringLiteral("/%1.json").arg(s.books());
        CardSync sync(*c, archive, state, path);
        if (during)
            connect(&sync, &CardSync::progress, &sync, [&](int done, int) { during(*c, done); });
        const bool done = sync.run(book);
        if (ok)
            *ok = done;
        else if (!done)
            qWarning() << sync.error();
        SyncState saved;
        if (!saved.load(path) || saved.records != state.records)
            qWarning() << "state not saved as it stands";
        return sync.counts();
    }

    // A phone's card with a photo and two phones put on `book` as ferri.vcf, then synced here:
    // the card as put, or nothing when that did not go as it should.
    QByteArray phoneCardSynced(DavServer& s, const QUrl& book, MemorySyncArchive& archive, SyncState& state)
    {
        const QByteArray original = readFile(QStringLiteral(DATA_DIR "/photo-two-phones.vcf"));
        if (!phonePut(s, book, "ferri.vcf", original))
            return {};
        sync(s, book, archive, state);
        return archive.list.size() == 1 ? original : QByteArray();
    }

private slots:
    void initTestCase_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("radicale") << int(DavServer::Radicale);
        QTest::newRow("xandikos") << int(DavServer::Xandikos);
    }

    void initTestCase()
    {
        for (DavServer::Kind k : {DavServer::Radicale, DavServer::Xandikos}) {
            m_servers[k] = std::make_unique<DavServer>(k);
            QVERIFY2(m_servers[k]->start(), k == DavServer::Radicale ? "radicale" : "xandikos");
        }
    }

    void discovery()
    {
        DavServer& s = server();
        const QUrl book = freshBook(s);
        auto c = client(s);
        QList<CardDavClient::AddressBook> books;
        QVERIFY2(c->discover(books), qPrintable(c->errorString()));
        bool found = false;
        for (const auto& b : books)
            found = found || b.url.path() == book.path();
        QVERIFY(found);
    }

    void firstSyncBothWaysThenNothing()
    {
        DavServer& s = server();
        const QUrl book = freshBook(s);
        QVERIFY(phonePut(s, book, "a.vcf", CardMerge::newCard(card("Rossi", "111"), "a")));
        QVERIFY(phonePut(s, book, "b.vcf", readFile(QStringLiteral(DATA_DIR "/photo-two-phones.vcf"))));
        MemorySyncArchive archive;
        archive.list = {card("Verdi", "222"), card("Bruno")};
        SyncState state;
        CardSync::Counts n = sync(s, book, archive, state);
        QCOMPARE(n.uploaded, 2);
        QCOMPARE(n.downloaded, 2);
        QCOMPARE(archive.list.size(), 4);
        QCOMPARE(serverCards(s, book), sorted(archive.list));
        QCOMPARE(archive.commits, 1); // the cards received stored together
        QCOMPARE(archive.writesOutside, 0);
        QVERIFY(!state.token.isEmpty()); // the next sync asks only for changes (RFC 6578)
        n = sync(s, book, archive, state);
        QCOMPARE(n.uploaded + n.downloaded + n.deletedLocal + n.deletedRemote + n.conflicts + n.left, 0);
    }

    // Equal cards here are as many cards there, each under a UID of its own, and stay so.
    void equalCardsEachGoUp()
    {
        DavServer& s = server();
        const QUrl book = freshBook(s);
        MemorySyncArchive archive;
        archive.list = {card("Gemelli", "1"), card("Gemelli", "1"), card("Verdi", "1"), card("Gemelli", "1")};
        SyncState state;
        QCOMPARE(sync(s, book, archive, state).uploaded, 4);
        QList<CardDavClient::Card> raw;
        QCOMPARE(serverCards(s, book, &raw), sorted(archive.list));
        QSet<QByteArray> uids;
        for (const CardDavClient::Card& c : raw)
            uids.insert(c.vcard.mid(c.vcard.indexOf("UID:"), 45));
        QCOMPARE(uids.size(), 4);
        const CardSync::Counts n = sync(s, book, archive, state);
        QCOMPARE(n.uploaded + n.downloaded + n.deletedLocal + n.deletedRemote + n.conflicts + n.left, 0);
        QCOMPARE(serverCards(s, book).size(), 4);
    }

    void editsAndDeletionsOnEachSide()
    {
        DavServer& s = server();
        const QUrl book = freshBook(s);
        QVERIFY(phonePut(s, book, "c.vcf", CardMerge::newCard(card("Conti", "1"), "c")));
        QVERIFY(phonePut(s, book, "d.vcf", CardMerge::newCard(card("Dini", "1"), "d")));
        MemorySyncArchive archive;
        archive.list = {card("Esposito", "1"), card("Fabbri", "1")};
        SyncState state;
        sync(s, book, archive, state);
        // Here: Esposito edited, Fabbri deleted. There: Conti edited, Dini deleted.
        archive.list.removeOne(card("Fabbri", "1"));
        archive.list[archive.list.indexOf(card("Esposito", "1"))] = card("Esposito", "2");
        auto c = client(s);
        QHash<QString, QByteArray> etags;
        QVERIFY(c->listCards(book, etags));
        const QString conti = book.path() + "c.vcf", dini = book.path() + "d.vcf";
        QVERIFY(phonePut(s, book, "c.vcf", CardMerge::newCard(card("Conti", "2"), "c"), etags.value(conti)));
        QVERIFY(c->remove(s.url(dini), etags.value(dini)).ok());

        const CardSync::Counts n = sync(s, book, archive, state);
        QCOMPARE(n.uploaded, 1);
        QCOMPARE(n.downloaded, 1);
        QCOMPARE(n.deletedLocal, 1);
        QCOMPARE(n.deletedRemote, 1);
        const QList<AddressCard> want = sorted({card("Conti", "2"), card("Esposito", "2")});
        QCOMPARE(sorted(archive.list), want);
        QCOMPARE(serverCards(s, book), want);
    }

    void conflictKeepsBoth()
    {
        DavServer& s = server();
        const QUrl book = freshBook(s);
        QVERIFY(phonePut(s, book, "g.vcf", CardMerge::newCard(card("Galli", "1"), "g")));
        MemorySyncArchive archive;
        SyncState state;
        sync(s, book, archive, state);
        archive.list = {card("Galli", "qui")};
        QHash<QString, QByteArray> etags;
        QVERIFY(client(s)->listCards(book, etags));
        QVERIFY(phonePut(s, book, "g.vcf", CardMerge::newCard(card("Galli", "la"), "g"),
                         etags.value(book.path() + "g.vcf")));

        const CardSync::Counts n = sync(s, book, archive, state);
        QCOMPARE(n.conflicts, 1);
        const QList<AddressCard> both = sorted({card("Galli", "la"), card("Galli", "qui")});
        QCOMPARE(sorted(archive.list), both);
        QCOMPARE(serverCards(s, book), both);
        const CardSync::Counts again = sync(s, book, archive, state);
        QCOMPARE(again.conflicts + again.uploaded + again.downloaded, 0);
    }

    // A phone's card with a photo and two phones, edited here, renamed too: the same card on the
    // server is updated, and the photo and the second phone are still there afterwards.
    void photoAndSecondPhoneSurvive_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value");
        QTest::newRow("phone") << int(CardField::Telefono) << QStringLiteral("+39 333 9998877");
        QTest::newRow("surname") << int(CardField::Cognome) << QStringLiteral("Ferrini");
        QTest::newRow("name") << int(CardField::Nome) << QStringLiteral("Marcello");
        QTest::newRow("company") << int(CardField::Societa) << QStringLiteral("Ferri & Figli");
    }

    void photoAndSecondPhoneSurvive()
    {
        QFETCH(int, field);
        QFETCH(QString, value);
        DavServer& s = server();
        const QUrl book = freshBook(s);
        MemorySyncArchive archive;
        SyncState state;
        const QByteArray original = phoneCardSynced(s, book, archive, state);
        QVERIFY(!original.isEmpty());
        AddressCard edited = archive.list[0];
        edited[field] = value;
        archive.list[0] = edited;
        const CardSync::Counts n = sync(s, book, archive, state);
        QCOMPARE(n.uploaded, 1);
        QCOMPARE(n.deletedRemote, 0);

        QList<CardDavClient::Card> raw;
        QCOMPARE(serverCards(s, book, &raw), QList<AddressCard>{edited});
        QCOMPARE(raw.value(0).href, book.path() + QStringLiteral("ferri.vcf"));
        const QByteArray there = raw.value(0).vcard;
        QVERIFY(there.contains("UID:9a3f1c2e-5b7d-4e21-8c0a-1f2e3d4c5b6a"));
        QVERIFY(there.contains("TEL;TYPE=HOME:+39 051 445566"));
        QVERIFY(there.contains(value.toUtf8()));
        // The photo's data, unfolded on both sides, is the same.
        auto photo = [](QByteArray v) {
            v.replace("\r\n ", "").replace("\n ", "");
            const qsizetype at = v.indexOf("PHOTO");
            return v.mid(at, v.indexOf('\n', at) - at).trimmed();
        };
        QVERIFY(photo(there).size() > 1000);
        QCOMPARE(photo(there), photo(original));
        QVERIFY(there.contains("BDAY:1975-11-02"));
        const CardSync::Counts again = sync(s, book, archive, state);
        QCOMPARE(again.uploaded + again.downloaded + again.deletedLocal + again.deletedRemote, 0);
    }

    // Renamed on the server: the card here is updated, not doubled.
    void renamedOnServer()
    {
        DavServer& s = server();
        const QUrl book = freshBook(s);
        MemorySyncArchive archive;
        SyncState state;
        const QByteArray original = phoneCardSynced(s, book, archive, state);
        QVERIFY(!original.isEmpty());
        QHash<QString, QByteArray> etags;
        QVERIFY(client(s)->listCards(book, etags));
        QByteArray renamed = original;
        renamed.replace("FN:Marco Ferri", "FN:Marco Ferrini").replace("N:Ferri;Marco", "N:Ferrini;Marco");
        QVERIFY(phonePut(s, book, "ferri.vcf", renamed, etags.value(book.path() + "ferri.vcf")));

        const CardSync::Counts n = sync(s, book, archive, state);
        QCOMPARE(n.downloaded, 1);
        QCOMPARE(n.uploaded + n.deletedLocal + n.deletedRemote + n.conflicts, 0);
        QCOMPARE(archive.list.size(), 1);
        QCOMPARE(archive.list[0][CardField::Cognome], QStringLiteral("Ferrini"));
        QCOMPARE(serverCards(s, book), archive.list);
    }

    // Cancelled after ten cards, each way: what was done is on both sides and recorded, and the
    // next sync does the rest without doubling anything.
    void interruptedSyncResumes_data()
    {
        QTest::addColumn<bool>("down");
        QTest::newRow("up") << false;
        QTest::newRow("down") << true;
    }

    void interruptedSyncResumes()
    {
        QFETCH(bool, down);
        DavServer& s = server();
        const QUrl book = freshBook(s);
        MemorySyncArchive archive;
        for (int i = 0; i < 30; ++i) {
            const AddressCard c = card(QStringLiteral("Nome%1").arg(i));
            if (down)
                QVERIFY(phonePut(s, book, QStringLiteral("n%1.vcf").arg(i),
                                 CardMerge::newCard(c, "n" + QByteArray::number(i))));
            else
                archive.list.append(c);
        }
        SyncState state;
        bool ok = true;
        sync(s, book, archive, state, &ok, [](CardDavClient& c, int done) {
            if (done == 10)
                c.cancel();
        });
        QVERIFY(!ok);
        QCOMPARE(down ? archive.list.size() : serverCards(s, book).size(), 10);
        QCOMPARE(state.records.size(), 10);
        for (const SyncRecord& r : state.records) {
            bool here = false;
            for (const AddressCard& c : archive.list)
                here = here || cardHash(c) == r.hash;
            QVERIFY(here);
        }
        const CardSync::Counts n = sync(s, book, archive, state);
        QCOMPARE(down ? n.downloaded : n.uploaded, 20);
        QCOMPARE(serverCards(s, book), sorted(archive.list));
        QCOMPARE(archive.list.size(), 30);
        QCOMPARE(archive.writesOutside, 0);
    }

    // The archive refuses to store a batch: none of its cards is here, none is recorded, and the
    // next sync brings them all.
    void refusedBatchIsNeitherAppliedNorRecorded()
    {
        DavServer& s = server();
        const QUrl book = freshBook(s);
        for (const char* name : {"a", "b", "c"})
            QVERIFY(phonePut(s, book, QStringLiteral("%1.vcf").arg(name), CardMerge::newCard(card(name), name)));
        MemorySyncArchive archive;
        archive.failCommits = true;
        SyncState state;
        bool ok = true;
        const CardSync::Counts refused = sync(s, book, archive, state, &ok);
        QVERIFY(!ok);
        QCOMPARE(refused.downloaded, 0);
        QVERIFY(archive.list.isEmpty());
        QVERIFY(state.records.isEmpty());
        QVERIFY(state.token.isEmpty());
        archive.failCommits = false;
        QCOMPARE(sync(s, book, archive, state).downloaded, 3);
        QCOMPARE(sorted(archive.list), serverCards(s, book));
        QCOMPARE(archive.commits, 1);
    }

    void wrongPassword()
    {
        DavServer& s = server();
        if (s.kind() != DavServer::Radicale)
            QSKIP("Xandikos asks for no login");
        CardDavClient c(s.url(), s.user(), QStringLiteral("sbagliata"));
        QList<CardDavClient::AddressBook> books;
        QVERIFY(!c.discover(books));
        QVERIFY2(c.errorString().contains(QStringLiteral("password")), qPrintable(c.errorString()));
    }
};

QTEST_GUILESS_MAIN(TestCardDavSync)
#include "tst_carddavsync.moc"
