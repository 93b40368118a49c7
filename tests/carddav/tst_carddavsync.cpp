// The sync against real servers on this machine: Radicale and Xandikos, each with a temporary
// store. Another client's changes (a phone's) are made with plain requests of its own (Phone.h).
#include "carddav/CardDavClient.h"
#include "carddav/CardMerge.h"
#include "carddav/CardSync.h"

#include "DavServers.h"
#include "MemoryArchive.h"
#include "Phone.h"

#include <QFile>
#include <QSignalSpy>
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

int changes(const CardSync::Counts& n)
{
    return n.uploaded + n.downloaded + n.deletedLocal + n.deletedRemote + n.conflicts + n.left + n.paired;
}

// The photo's data of a card, unfolded.
QByteArray photoOf(QByteArray v)
{
    v.replace("\r\n ", "").replace("\n ", "");
    const qsizetype at = v.indexOf("PHOTO");
    return at < 0 ? QByteArray() : v.mid(at, v.indexOf('\n', at) - at).trimmed();
}

} // namespace

class TestCardDavSync : public QObject
{
    Q_OBJECT

    std::unique_ptr<DavServer> m_servers[2];
    int m_asked = 0;
    bool m_answer = true;
    QString m_error;
    QString m_damage;

    DavServer& server()
    {
        QFETCH_GLOBAL(int, kind);
        return *m_servers[kind];
    }

    Phone phone(DavServer& s) { return Phone(s.url(), s.user(), s.password()); }

    static QByteArray path(const QUrl& book) { return book.path(QUrl::FullyEncoded).toUtf8(); }

    // The cards on the server as the archive reads them.
    QList<AddressCard> serverCards(DavServer& s, const QUrl& book)
    {
        QList<AddressCard> out;
        for (const QByteArray& v : phone(s).cards(path(book)))
            out.append(CardMerge::toCard(v).value_or(AddressCard()));
        return sorted(out);
    }

    bool phonePut(DavServer& s, const QUrl& book, const QByteArray& name, const QByteArray& vcard,
                  const QByteArray& etag = {})
    {
        const Phone::Answer a = phone(s).put(path(book) + name, vcard, etag);
        if (!a.ok())
            qWarning() << "PUT" << name << a.status;
        return a.ok();
    }

    CardSync::Counts sync(DavServer& s, const QUrl& book, MemorySyncArchive& archive, bool* ok = nullptr,
                          const std::function<void(CardSync&)>& during = {})
    {
        CardDavClient c(s.url(), s.user(), s.password());
        CardSync sync(c, archive);
        sync.confirmUnpaired = [this](int, int) {
            ++m_asked;
            return m_answer;
        };
        if (during)
            connect(&sync, &CardSync::progress, &sync, [&] { during(sync); });
        QSignalSpy finished(&sync, &CardSync::finished);
        sync.start(book);
        if (!finished.wait(240000))
            qWarning() << "the sync never finished";
        const bool done = !finished.isEmpty() && finished[0][0].toBool();
        if (ok)
            *ok = done;
        else if (!done)
            qWarning() << sync.error();
        m_error = sync.error();
        m_damage = sync.damage();
        return sync.counts();
    }

    // A phone's card with a photo, a birthday and two phones put on `book` as ferri.vcf, then
    // synced here: the card as put, or nothing when that did not go as it should.
    QByteArray phoneCardSynced(DavServer& s, const QUrl& book, MemorySyncArchive& archive)
    {
        const QByteArray original = readFile(QStringLiteral(DATA_DIR "/photo-two-phones.vcf"));
        if (!phonePut(s, book, "ferri.vcf", original))
            return {};
        sync(s, book, archive);
        return archive.list().size() == 1 ? original : QByteArray();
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

    void init()
    {
        m_asked = 0;
        m_answer = true;
    }

    void firstSyncBothWaysThenNothing()
    {
        DavServer& s = server();
        const QUrl book = s.newBook();
        QVERIFY(phonePut(s, book, "a.vcf", CardMerge::newCard(card("Rossi", "111"), "a")));
        QVERIFY(phonePut(s, book, "b.vcf", readFile(QStringLiteral(DATA_DIR "/photo-two-phones.vcf"))));
        MemorySyncArchive archive;
        archive.setList({card("Verdi", "222"), card("Bruno")});
        CardSync::Counts n = sync(s, book, archive);
        QCOMPARE(n.uploaded, 2);
        QCOMPARE(n.downloaded, 2);
        QCOMPARE(m_asked, 0); // a few cards go across without a question
        QCOMPARE(archive.list().size(), 4);
        QCOMPARE(serverCards(s, book), sorted(archive.list()));
        QCOMPARE(archive.now.records.list.size(), 4);
        QVERIFY(!archive.now.records.token.isEmpty()); // the next sync asks only for changes (RFC 6578)
        n = sync(s, book, archive);
        QCOMPARE(changes(n), 0);
    }

    // Equal cards here are as many cards there, each under a UID of its own, and stay so.
    void equalCardsEachGoUp()
    {
        DavServer& s = server();
        const QUrl book = s.newBook();
        MemorySyncArchive archive;
        archive.setList({card("Gemelli", "1"), card("Gemelli", "1"), card("Verdi", "1"), card("Gemelli", "1")});
        QCOMPARE(sync(s, book, archive).uploaded, 4);
        QCOMPARE(serverCards(s, book), sorted(archive.list()));
        QSet<QByteArray> uids;
        for (const QByteArray& v : phone(s).cards(path(book)))
            uids.insert(v.mid(v.indexOf("UID:"), 45));
        QCOMPARE(uids.size(), 4);
        QCOMPARE(changes(sync(s, book, archive)), 0);
        QCOMPARE(serverCards(s, book).size(), 4);
    }

    void editsAndDeletionsOnEachSide()
    {
        DavServer& s = server();
        const QUrl book = s.newBook();
        QVERIFY(phonePut(s, book, "c.vcf", CardMerge::newCard(card("Conti", "1"), "c")));
        QVERIFY(phonePut(s, book, "d.vcf", CardMerge::newCard(card("Dini", "1"), "d")));
        MemorySyncArchive archive;
        archive.setList({card("Esposito", "1"), card("Fabbri", "1")});
        sync(s, book, archive);
        // Here: Esposito edited, Fabbri deleted. There: Conti edited, Dini deleted.
        archive.now.cards.remove(archive.rowOf(card("Fabbri", "1")));
        archive.now.cards[archive.rowOf(card("Esposito", "1"))] = card("Esposito", "2");
        Phone p = phone(s);
        const QHash<QByteArray, QByteArray> etags = p.list(path(book));
        QVERIFY(
            p.put(path(book) + "c.vcf", CardMerge::newCard(card("Conti", "2"), "c"), etags.value(path(book) + "c.vcf"))
                .ok());
        QVERIFY(p.remove(path(book) + "d.vcf").ok());

        const CardSync::Counts n = sync(s, book, archive);
        QCOMPARE(n.uploaded, 1);
        QCOMPARE(n.downloaded, 1);
        QCOMPARE(n.deletedLocal, 1);
        QCOMPARE(n.deletedRemote, 1);
        const QList<AddressCard> want = sorted({card("Conti", "2"), card("Esposito", "2")});
        QCOMPARE(sorted(archive.list()), want);
        QCOMPARE(serverCards(s, book), want);
    }

    void conflictKeepsBoth()
    {
        DavServer& s = server();
        const QUrl book = s.newBook();
        QVERIFY(phonePut(s, book, "g.vcf", CardMerge::newCard(card("Galli", "1"), "g")));
        MemorySyncArchive archive;
        sync(s, book, archive);
        archive.now.cards.first() = card("Galli", "qui");
        const QByteArray etag = phone(s).list(path(book)).value(path(book) + "g.vcf");
        QVERIFY(phonePut(s, book, "g.vcf", CardMerge::newCard(card("Galli", "la"), "g"), etag));

        const CardSync::Counts n = sync(s, book, archive);
        QCOMPARE(n.conflicts, 1);
        const QList<AddressCard> both = sorted({card("Galli", "la"), card("Galli", "qui")});
        QCOMPARE(sorted(archive.list()), both);
        QCOMPARE(serverCards(s, book), both);
        QCOMPARE(changes(sync(s, book, archive)), 0);
    }

    // A phone's card with a photo, a birthday and two phones, edited here in one field or two:
    // the same card on the server is updated in place (same href, same UID), and what the archive
    // does not hold is still there afterwards.
    void sparseCardEditedInPlace_data()
    {
        QTest::addColumn<QList<int>>("fields");
        QTest::addColumn<QStringList>("values");
        using F = QList<int>;
        using V = QStringList;
        QTest::newRow("phone") << F{CardField::Telefono} << V{"+39 333 9998877"};
        QTest::newRow("surname") << F{CardField::Cognome} << V{"Ferrini"};
        QTest::newRow("company") << F{CardField::Societa} << V{"Ferri & Figli"};
        QTest::newRow("surname and name") << F{CardField::Cognome, CardField::Nome} << V{"Fabbri", "Luca"};
        QTest::newRow("name and phone") << F{CardField::Nome, CardField::Telefono} << V{"Luca", "+39 333 9998877"};
    }

    void sparseCardEditedInPlace()
    {
        QFETCH(QList<int>, fields);
        QFETCH(QStringList, values);
        DavServer& s = server();
        const QUrl book = s.newBook();
        MemorySyncArchive archive;
        const QByteArray original = phoneCardSynced(s, book, archive);
        QVERIFY(!original.isEmpty());
        AddressCard edited = archive.list()[0];
        for (qsizetype i = 0; i < fields.size(); ++i)
            edited[fields[i]] = values[i];
        archive.now.cards.first() = edited;
        const CardSync::Counts n = sync(s, book, archive);
        QCOMPARE(n.uploaded, 1);
        QCOMPARE(n.deletedRemote, 0);

        Phone p = phone(s);
        const QHash<QByteArray, QByteArray> there = p.list(path(book));
        QCOMPARE(there.keys(), QList<QByteArray>{path(book) + "ferri.vcf"});
        const QByteArray v = p.get(path(book) + "ferri.vcf").body;
        QCOMPARE(CardMerge::toCard(v), std::optional(edited));
        QVERIFY(v.contains("UID:9a3f1c2e-5b7d-4e21-8c0a-1f2e3d4c5b6a"));
        QVERIFY(v.contains("TEL;TYPE=HOME:+39 051 445566"));
        QVERIFY(v.contains("BDAY:1975-11-02"));
        QVERIFY(photoOf(v).size() > 1000);
        QCOMPARE(photoOf(v), photoOf(original));
        QCOMPARE(changes(sync(s, book, archive)), 0);
    }

    // Renamed on the server: the card here is updated, not doubled.
    void renamedOnServer()
    {
        DavServer& s = server();
        const QUrl book = s.newBook();
        MemorySyncArchive archive;
        const QByteArray original = phoneCardSynced(s, book, archive);
        QVERIFY(!original.isEmpty());
        QByteArray renamed = original;
        renamed.replace("FN:Marco Ferri", "FN:Marco Ferrini").replace("N:Ferri;Marco", "N:Ferrini;Marco");
        QVERIFY(phonePut(s, book, "ferri.vcf", renamed, phone(s).list(path(book)).value(path(book) + "ferri.vcf")));

        const CardSync::Counts n = sync(s, book, archive);
        QCOMPARE(n.downloaded, 1);
        QCOMPARE(n.uploaded + n.deletedLocal + n.deletedRemote + n.conflicts, 0);
        QCOMPARE(archive.list().size(), 1);
        QCOMPARE(archive.list()[0][CardField::Cognome], QStringLiteral("Ferrini"));
        QCOMPARE(serverCards(s, book), archive.list());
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
        const QUrl book = s.newBook();
        MemorySyncArchive archive;
        QList<AddressCard> ours;
        for (int i = 0; i < 30; ++i) {
            const AddressCard c = card(QStringLiteral("Nome%1").arg(i));
            if (down)
                QVERIFY(phonePut(s, book, "n" + QByteArray::number(i) + ".vcf",
                                 CardMerge::newCard(c, "n" + QByteArray::number(i))));
            else
                ours.append(c);
        }
        archive.setList(ours);
        bool ok = true;
        sync(s, book, archive, &ok, [down](CardSync& sync) {
            if ((down ? sync.counts().downloaded : sync.counts().uploaded) == 10)
                sync.cancel();
        });
        QVERIFY(!ok);
        QCOMPARE(m_error, QStringLiteral("Annullato."));
        QCOMPARE(down ? archive.list().size() : serverCards(s, book).size(), 10);
        QCOMPARE(archive.now.records.list.size(), 10);
        for (const SyncRecord& r : std::as_const(archive.now.records.list))
            QCOMPARE(cardHash(archive.now.cards.value(r.row)), r.hash);
        const CardSync::Counts n = sync(s, book, archive);
        QCOMPARE(down ? n.downloaded : n.uploaded, 20);
        QCOMPARE(serverCards(s, book), sorted(archive.list()));
        QCOMPARE(archive.list().size(), 30);
    }

    // The archive refuses to store a batch (a full disk, say): none of its cards is here, none is
    // recorded, the sync says so, and the next sync brings them all, once.
    void refusedBatchIsNeitherAppliedNorRecorded()
    {
        DavServer& s = server();
        const QUrl book = s.newBook();
        for (const char* name : {"a", "b", "c"})
            QVERIFY(phonePut(s, book, QByteArray(name) + ".vcf", CardMerge::newCard(card(name), name)));
        MemorySyncArchive archive;
        archive.failCommits = true;
        bool ok = true;
        sync(s, book, archive, &ok);
        QVERIFY(!ok);
        QVERIFY(!m_error.isEmpty());
        QVERIFY(archive.list().isEmpty());
        QVERIFY(archive.now.records.list.isEmpty());
        QVERIFY(archive.now.records.token.isEmpty());
        archive.failCommits = false;
        QCOMPARE(sync(s, book, archive).downloaded, 3);
        QCOMPARE(sorted(archive.list()), serverCards(s, book));
        QCOMPARE(changes(sync(s, book, archive)), 0);
    }

    // Names the server must escape are kept as it wrote them: every card arrives, and deleting or
    // editing one here reaches the card itself there.
    void escapedNames()
    {
        DavServer& s = server();
        const QUrl book = s.newBook();
        const QList<QByteArray> names = {"hash%23tag.vcf",   "dom%3Fanda.vcf", "per%25cento.vcf", "lit%2541.vcf",
                                         "con%20spazio.vcf", "citt%C3%A0.vcf", "semplice.vcf"};
        for (const QByteArray& name : names)
            QVERIFY(phonePut(s, book, name, CardMerge::newCard(card(QString::fromLatin1(name)), name)));
        MemorySyncArchive archive;
        const CardSync::Counts first = sync(s, book, archive);
        QCOMPARE(first.downloaded, int(names.size()));
        QCOMPARE(first.left, 0);
        QVERIFY(!archive.now.records.token.isEmpty());

        // Here: two deleted, one edited.
        for (const char* gone : {"hash%23tag.vcf", "per%25cento.vcf"})
            archive.now.cards.remove(archive.rowOf(card(QString::fromLatin1(gone))));
        const qint64 row = archive.rowOf(card("lit%2541.vcf"));
        archive.now.cards[row][CardField::Telefono] = QStringLiteral("555");
        const CardSync::Counts n = sync(s, book, archive);
        QCOMPARE(n.deletedRemote, 2);
        QCOMPARE(n.uploaded, 1);
        QCOMPARE(n.left, 0);
        Phone p = phone(s);
        const QHash<QByteArray, QByteArray> there = p.list(path(book));
        QCOMPARE(there.size(), names.size() - 2);
        QVERIFY(!there.contains(path(book) + "hash%23tag.vcf"));
        QVERIFY(!there.contains(path(book) + "per%25cento.vcf"));
        QVERIFY(there.contains(path(book) + "lit%2541.vcf"));
        QVERIFY(p.get(path(book) + "lit%2541.vcf").body.contains("555"));
        QCOMPARE(changes(sync(s, book, archive)), 0);
    }

    // A phone's card with no name arrives named by its number, and is never deleted for having
    // none; a card with nothing the archive keeps stays on the server, untouched and named.
    void namelessCardsKept()
    {
        DavServer& s = server();
        const QUrl book = s.newBook();
        const QByteArray numberOnly = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:solo-numero\r\nN:;;;;\r\nFN:\r\n"
                                      "TEL;TYPE=CELL:+39 347 1234567\r\nEND:VCARD\r\n";
        const QByteArray noteOnly = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:solo-nota\r\nN:;;;;\r\nFN:\r\n"
                                    "NOTE:portineria\r\nEND:VCARD\r\n";
        QVERIFY(phonePut(s, book, "numero.vcf", numberOnly));
        QVERIFY(phonePut(s, book, "nota.vcf", noteOnly));
        MemorySyncArchive archive;
        const CardSync::Counts first = sync(s, book, archive);
        QCOMPARE(first.downloaded, 1);
        QCOMPARE(first.keptThere, QStringList{"nota.vcf"});
        QCOMPARE(archive.list().size(), 1);
        QCOMPARE(archive.list()[0][CardField::Cognome], QStringLiteral("+39 347 1234567"));
        QCOMPARE(archive.list()[0][CardField::Telefono], QStringLiteral("+39 347 1234567"));
        for (int round = 0; round < 2; ++round) {
            const CardSync::Counts again = sync(s, book, archive);
            QCOMPARE(again.deletedRemote, 0);
            QCOMPARE(phone(s).list(path(book)).size(), 2);
        }
        // Deleted here, it goes there too; the card kept there stays.
        archive.now.cards.clear();
        QCOMPARE(sync(s, book, archive).deletedRemote, 1);
        QCOMPARE(phone(s).list(path(book)).keys(), QList<QByteArray>{path(book) + "nota.vcf"});
    }

    // A value longer than its field arrives cut and counted; an address label follows the address
    // when the town changes here.
    void longValuesCountedAndLabelsKept()
    {
        DavServer& s = server();
        const QUrl book = s.newBook();
        const QByteArray v = "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:lungo\r\nFN:Anna Bartolomei-Castelbarco-Visconti\r\n"
                             "N:Bartolomei-Castelbarco-Visconti;Anna;;;\r\n"
                             "ADR;LABEL=\"Via Po 1\\n10123 Torino\":;;Via Po 1;Torino;;10123;\r\nEND:VCARD\r\n";
        QVERIFY(phonePut(s, book, "lungo.vcf", v));
        MemorySyncArchive archive;
        const CardSync::Counts n = sync(s, book, archive);
        QCOMPARE(n.downloaded, 1);
        QCOMPARE(n.shortened, 1);
        QCOMPARE(archive.list()[0][CardField::Cognome].size(), CardField::defaultSizes[CardField::Cognome]);
        archive.now.cards.first()[CardField::Citta] = QStringLiteral("Moncalieri");
        QCOMPARE(sync(s, book, archive).uploaded, 1);
        QByteArray there = phone(s).get(path(book) + "lungo.vcf").body;
        there.replace("\r\n ", "");
        QVERIFY2(there.contains("Moncalieri") && there.contains("LABEL=") && there.contains("10123 Moncalieri"),
                 there.constData());
        // The surname there is as the phone wrote it: only the town was changed.
        QVERIFY(there.contains("Bartolomei-Castelbarco-Visconti"));
    }

    // A first sync of an archive that already holds the server's cards (imported from a file):
    // they are paired, neither sent nor taken.
    void firstSyncOfAFullArchivePairs()
    {
        DavServer& s = server();
        const QUrl book = s.newBook();
        QList<AddressCard> same;
        for (int i = 0; i < 8; ++i) {
            const AddressCard c = card(QStringLiteral("Uguale%1").arg(i), QString::number(100 + i));
            same.append(c);
            QVERIFY(phonePut(s, book, "u" + QByteArray::number(i) + ".vcf",
                             CardMerge::newCard(c, "u" + QByteArray::number(i))));
        }
        MemorySyncArchive archive;
        archive.setList(same + QList<AddressCard>{card("Nuova")});
        const CardSync::Counts n = sync(s, book, archive);
        QCOMPARE(n.paired, 8);
        QCOMPARE(n.uploaded, 1);
        QCOMPARE(n.downloaded, 0);
        QCOMPARE(archive.list().size(), 9);
        QCOMPARE(serverCards(s, book), sorted(archive.list()));
        QCOMPARE(changes(sync(s, book, archive)), 0);
    }

    // Cards as phones and servers write them (vCard 2.1 with quoted-printable, 3.0 with item groups, 4.0 with a photo, a birthday and several numbers) arrive as the
    // archive reads them, and an edit here leaves every line the archive does not hold as it was.
    void phoneFormsArriveAndStay()
    {
        DavServer& s = server();
        const QUrl book = s.newBook();
        QList<QByteArray> sent;
        const QByteArray android = "BEGIN:VCARD\r\nVERSION:2.1\r\n"
                                   "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Citt=C3=A0;Niccol=C3=B2;;;\r\n"
                                   "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Niccol=C3=B2 Citt=C3=A0\r\n"
                                   "TEL;CELL;PREF:333 1234567\r\nTEL;HOME:055 1234\r\nEMAIL;HOME:n@esempio.it\r\n"
                                   "END:VCARD\r\n";
        for (const QByteArray& all : {android, readFile(QStringLiteral(SAMPLES_DIR "/phone-3.0.vcf")),
                                      readFile(QStringLiteral(SAMPLES_DIR "/server-4.0.vcf")),
                                      readFile(QStringLiteral(DATA_DIR "/photo-two-phones.vcf"))}) {
            for (qsizetype at = all.indexOf("BEGIN:VCARD"); at >= 0; at = all.indexOf("BEGIN:VCARD", at + 1)) {
                const qsizetype end = all.indexOf("END:VCARD", at) + 9;
                QByteArray one = all.mid(at, end - at) + "\r\n";
                if (!one.contains("UID:")) // a server wants one
                    one.insert(one.indexOf('\n') + 1, "UID:campione-" + QByteArray::number(sent.size()) + "\r\n");
                QVERIFY(phonePut(s, book, "c" + QByteArray::number(sent.size()) + ".vcf", one));
                sent.append(phone(s).get(path(book) + "c" + QByteArray::number(sent.size()) + ".vcf").body);
            }
        }
        MemorySyncArchive archive;
        const CardSync::Counts n = sync(s, book, archive);
        QList<AddressCard> expected;
        for (const QByteArray& v : sent)
            expected.append(*CardMerge::toCard(v));
        QCOMPARE(n.downloaded, int(sent.size()));
        QCOMPARE(sorted(archive.list()), sorted(expected));

        for (auto it = archive.now.cards.begin(); it != archive.now.cards.end(); ++it)
            (*it)[CardField::Commenti] = QStringLiteral("visto");
        QCOMPARE(sync(s, book, archive).uploaded, int(sent.size()));
        Phone p = phone(s);
        for (qsizetype i = 0; i < sent.size(); ++i) {
            const QByteArray now = p.get(path(book) + "c" + QByteArray::number(i) + ".vcf").body;
            for (const QByteArray& line : sent[i].split('\n')) {
                const QByteArray l = line.trimmed();
                if (l.startsWith("PHOTO") || l.startsWith("BDAY") || l.startsWith("item") || l.startsWith("UID"))
                    QVERIFY2(now.contains(l.left(60)), l.left(60).constData());
            }
        }
        QCOMPARE(changes(sync(s, book, archive)), 0);
    }

    // Records lost, of another book, or damaged are not acted on: nothing is deleted on either
    // side, equal cards pair, the others go across, and none is doubled.
    void untrustedRecordsDeleteNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("lost") << QStringLiteral("lost");
        QTest::newRow("unreadable") << QStringLiteral("unreadable");
        QTest::newRow("the same href twice") << QStringLiteral("href twice");
        QTest::newRow("the same card twice") << QStringLiteral("card twice");
    }

    void untrustedRecordsDeleteNothing()
    {
        QFETCH(QString, how);
        DavServer& s = server();
        const QUrl book = s.newBook();
        MemorySyncArchive archive;
        QList<AddressCard> cards;
        for (int i = 0; i < 6; ++i)
            cards.append(card(QStringLiteral("Persona%1").arg(i), QString::number(i)));
        archive.setList(cards);
        sync(s, book, archive);
        QCOMPARE(serverCards(s, book).size(), 6);

        // Then one card deleted here, and the records damaged.
        archive.now.cards.remove(archive.rowOf(cards[0]));
        QList<SyncRecord>& records = archive.now.records.list;
        if (how == QLatin1String("lost"))
            archive.now.records = SyncRecords();
        else if (how == QLatin1String("unreadable"))
            archive.now.recordsReadable = false;
        else if (how == QLatin1String("href twice"))
            records.append(records[1]);
        else
            records[2].row = records[3].row;
        const CardSync::Counts n = sync(s, book, archive);
        QCOMPARE(n.deletedRemote, 0);
        QCOMPARE(n.deletedLocal, 0);
        QCOMPARE(n.paired, 5);
        QCOMPARE(n.downloaded, 1); // the card deleted here comes back: nothing said it went
        QCOMPARE(m_damage.isEmpty(), how == QLatin1String("lost"));
        QCOMPARE(sorted(archive.list()), sorted(cards));
        QCOMPARE(serverCards(s, book), sorted(cards));
        QCOMPARE(recordsDamage(archive.now.records.list), QString());
        QCOMPARE(changes(sync(s, book, archive)), 0);
    }

    // Without records to go by, many cards that pair with nothing on a side that holds cards are
    // asked about first; a no sends and takes none of them.
    void manyUnpairedAreAskedAbout()
    {
        DavServer& s = server();
        const QUrl book = s.newBook();
        for (int i = 0; i < 7; ++i)
            QVERIFY(
                phonePut(s, book, "t" + QByteArray::number(i) + ".vcf",
                         CardMerge::newCard(card(QStringLiteral("Telefono%1").arg(i)), "t" + QByteArray::number(i))));
        MemorySyncArchive archive;
        QList<AddressCard> ours;
        for (int i = 0; i < 7; ++i)
            ours.append(card(QStringLiteral("Rubrica%1").arg(i)));
        archive.setList(ours);
        m_answer = false;
        bool ok = true;
        const CardSync::Counts no = sync(s, book, archive, &ok);
        QVERIFY(!ok);
        QCOMPARE(m_asked, 1);
        QCOMPARE(no.uploaded + no.downloaded, 0);
        QCOMPARE(archive.list().size(), 7);
        QCOMPARE(serverCards(s, book).size(), 7);
        m_answer = true;
        const CardSync::Counts yes = sync(s, book, archive);
        QCOMPARE(m_asked, 2);
        QCOMPARE(yes.uploaded, 7);
        QCOMPARE(yes.downloaded, 7);
        QCOMPARE(serverCards(s, book), sorted(archive.list()));
    }
};

QTEST_GUILESS_MAIN(TestCardDavSync)
#include "tst_carddavsync.moc"
