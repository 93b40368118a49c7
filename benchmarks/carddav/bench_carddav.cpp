// The address book's sync against a server on this machine (Xandikos, Radicale, or memdav.py
// beside this file, which keeps its books in memory): a first sync of N cards each way, the way
// down into a real archive file, then a sync with one change on each side, beside the time the
// same requests take sent one after the other with nothing else done (the raw HTTP time).
// Prints figures; after each sync the cards on both sides are counted, and a wrong count ends
// the run with an error.
//   bench_carddav [N [xandikos|radicale|memdav]]
//   bench_carddav --cards DIR N   writes the N cards as the sync sends them, one file each, for
//                                 another client to send the same cards.
#include "addressbook/ArchiveForSync.h"
#include "addressbook/ArchiveSchema.h"
#include "addressbook/DatabaseCardArchive.h"
#include "carddav/CardDavClient.h"
#include "carddav/CardMerge.h"
#include "carddav/CardSync.h"
#include "platform/DbEngine.h"

#include "DavServers.h"
#include "MemoryArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <sys/resource.h>

#include <cstdio>

namespace {

long peakKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

AddressCard card(int i)
{
    AddressCard c;
    c[CardField::Cognome] = QStringLiteral("Cognome%1").arg(i);
    c[CardField::Nome] = QStringLiteral("Nome");
    c[CardField::Indirizzo] = QStringLiteral("Via Roma %1").arg(i);
    c[CardField::Citta] = QStringLiteral("Torino");
    c[CardField::CodPostale] = QStringLiteral("10121");
    c[CardField::Telefono] = QStringLiteral("011 %1").arg(100000 + i);
    c[CardField::EMail] = QStringLiteral("nome%1@example.org").arg(i);
    c[CardField::Commenti] = QStringLiteral("Scheda di prova numero %1").arg(i);
    return c;
}

// The archive with the time spent writing it counted.
class TimedArchive : public SyncArchive
{
public:
    explicit TimedArchive(SyncArchive& archive)
        : m_archive(archive)
    {
    }
    qint64 writeNs = 0;

    CardField::Sizes fieldSizes() const override { return m_archive.fieldSizes(); }
    bool cards(QList<AddressCard>& out) override { return m_archive.cards(out); }
    bool add(const AddressCard& card) override
    {
        return timed([&] { return m_archive.add(card); });
    }
    bool replace(const AddressCard& old, const AddressCard& now) override
    {
        return timed([&] { return m_archive.replace(old, now); });
    }
    bool remove(const AddressCard& card) override
    {
        return timed([&] { return m_archive.remove(card); });
    }
    bool begin() override
    {
        return timed([&] { return m_archive.begin(); });
    }
    bool commit() override
    {
        return timed([&] { return m_archive.commit(); });
    }
    void rollback() override
    {
        timed([&] {
            m_archive.rollback();
            return true;
        });
    }

private:
    bool timed(const std::function<bool()>& write)
    {
        QElapsedTimer t;
        t.start();
        const bool ok = write();
        writeNs += t.nsecsElapsed();
        return ok;
    }

    SyncArchive& m_archive;
};

double seconds(QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e9;
}

struct Timed
{
    double seconds = 0;
    CardSync::Counts counts;
};

// One whole sync, timed, with a client of its own as the program makes one for each sync.
Timed timedSync(DavServer& server, const QUrl& book, SyncArchive& archive, SyncState& state, const QString& statePath,
                const char* what)
{
    QElapsedTimer t;
    t.start();
    CardDavClient client(server.url(), server.user(), server.password());
    CardSync sync(client, archive, state, statePath);
    if (!sync.run(book))
        std::fprintf(stderr, "%s: %s\n", what, qPrintable(sync.error()));
    return {seconds(t), sync.counts()};
}

// Says what is wrong when `have` is not `want`.
bool expect(const char* what, qint64 have, qint64 want)
{
    if (have != want)
        std::fprintf(stderr, "WRONG: %s: %lld, not %lld\n", what, have, want);
    return have == want;
}

qint64 serverCount(DavServer& server, const QUrl& book)
{
    CardDavClient c(server.url(), server.user(), server.password());
    QHash<QString, QByteArray> etags;
    return c.listCards(book, etags) ? etags.size() : -1;
}

int writeCards(const QString& dir, int n)
{
    QDir().mkpath(dir);
    for (int i = 0; i < n; ++i) {
        const QByteArray uid = "bench-" + QByteArray::number(i);
        QFile f(dir + QStringLiteral("/%1.vcf").arg(QString::fromLatin1(uid)));
        if (!f.open(QIODevice::WriteOnly) || f.write(CardMerge::newCard(card(i), uid)) < 0)
            return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--cards") == 0)
        return writeCards(QString::fromLocal8Bit(argv[2]), atoi(argv[3]));
    const int n = argc > 1 ? atoi(argv[1]) : 10000;
    const QByteArray kind = argc > 2 ? QByteArray(argv[2]) : QByteArray("xandikos");
    DavServer server(kind == "radicale" ? DavServer::Radicale
                     : kind == "memdav" ? DavServer::Memdav
                                        : DavServer::Xandikos,
                     QStringLiteral(MEMDAV_SCRIPT));
    if (!server.start()) {
        std::fprintf(stderr, "%s did not start\n", kind.constData());
        return 1;
    }
    bool right = true;
    auto client = [&] { return std::make_unique<CardDavClient>(server.url(), server.user(), server.password()); };
    QTemporaryDir dir;
    QElapsedTimer t;

    // Up: n cards here, an empty book there.
    const QUrl up = server.newBook();
    MemorySyncArchive here;
    for (int i = 0; i < n; ++i)
        here.list.append(card(i));
    SyncState stateUp;
    const Timed first = timedSync(server, up, here, stateUp, dir.filePath("up.json"), "up");
    std::printf("first sync up, %d cards: %.2f s (peak memory so far %ld KiB)\n", n, first.seconds, peakKiB());
    right &= expect("cards sent up", first.counts.uploaded, n);
    right &= expect("cards on the server after the sync up", serverCount(server, up), n);

    // Down: the same book into a new, empty archive file.
    std::unique_ptr<Database> db = DBEngine::CreateDatabase(dir.filePath("down.mdb"), DBEngine::GeneralLocale);
    if (!db) {
        std::fprintf(stderr, "no archive file\n");
        return 1;
    }
    db->TableDefs.Append(ArchiveSchema::nomi());
    DatabaseCardArchive archive([&] { return db.get(); });
    ArchiveForSync archiveForSync(archive);
    TimedArchive there(archiveForSync);
    SyncState stateDown;
    const Timed down = timedSync(server, up, there, stateDown, dir.filePath("down.json"), "down");
    std::printf("first sync down, %lld cards: %.2f s, of which writing the archive file %.2f s (peak memory so far "
                "%ld KiB)\n",
                archive.cardCount(), down.seconds, there.writeNs / 1e9, peakKiB());
    right &= expect("cards brought down", down.counts.downloaded, n);
    right &= expect("rows in the archive file after the sync down", archive.cardCount(), n);

    // One change on each side.
    here.list[5][CardField::Telefono] = QStringLiteral("011 999999");
    {
        auto c = client();
        QHash<QString, QByteArray> etags;
        c->listCards(up, etags);
        const SyncRecord& r = stateUp.records[7];
        AddressCard edited = card(7);
        edited[CardField::Citta] = QStringLiteral("Asti");
        QList<CardDavClient::Card> cards;
        c->fetch(up, {r.href}, cards);
        c->put(up.resolved(QUrl(r.href)), CardMerge::merged(cards.value(0).vcard, edited), etags.value(r.href));
    }
    const Timed one = timedSync(server, up, here, stateUp, dir.filePath("up.json"), "one change");
    std::printf("sync with one change on each side: %.3f s (%d up, %d down)\n", one.seconds, one.counts.uploaded,
                one.counts.downloaded);
    right &= expect("cards sent up by the sync with one change", one.counts.uploaded, 1);
    right &= expect("cards brought down by the sync with one change", one.counts.downloaded, 1);
    right &= expect("cards here after it", here.list.size(), n);
    right &= expect("the server's change here", here.list[7][CardField::Citta] == QLatin1String("Asti"), 1);
    right &= expect("cards on the server after it", serverCount(server, up), n);

    // The book is found as the settings window finds it (the well-known address, the principal, the home).
    {
        QList<CardDavClient::AddressBook> books;
        client()->discover(books);
        bool found = false;
        for (const CardDavClient::AddressBook& b : books)
            found = found || b.url.path() == up.path();
        right &= expect("the book found by discovery", found, 1);
    }

    // The raw HTTP time of the same first sync up: n PUTs of ready-made cards into a new book.
    const QUrl raw = server.newBook();
    QList<QByteArray> bodies;
    for (int i = 0; i < n; ++i)
        bodies.append(CardMerge::newCard(card(i), "raw-" + QByteArray::number(i)));
    t.start();
    int rawPut = 0;
    {
        auto c = client();
        for (int i = 0; i < n; ++i)
            rawPut += c->put(raw.resolved(QUrl(QStringLiteral("raw-%1.vcf").arg(i))), bodies[i], {}).ok();
    }
    const double rawUp = seconds(t);
    t.restart();
    qsizetype rawFetched = 0;
    {
        auto c = client();
        QHash<QString, QByteArray> etags;
        QList<CardDavClient::Card> cards;
        c->listCards(raw, etags);
        c->fetch(raw, etags.keys(), cards);
        rawFetched = cards.size();
    }
    const double rawDown = seconds(t);
    right &= expect("raw PUTs that went through", rawPut, n);
    right &= expect("raw cards fetched", rawFetched, n);
    std::printf("raw HTTP: %d PUTs %.2f s (sync up / raw = %.2f); listing and fetching them %.2f s (sync down / "
                "raw = %.2f)\n",
                n, rawUp, first.seconds / rawUp, rawDown, down.seconds / rawDown);
    std::printf("peak memory: %ld KiB\n", peakKiB());
    if (!right)
        return 1;
    std::printf("counts checked: %d cards on each side after each sync\n", n);
    return 0;
}
