// The address book's sync against Radicale (or Xandikos, with SERVER=xandikos) on this machine:
// a first sync of N cards each way, the way down into a real archive file, then a sync with one
// change on each side, beside the time the same requests take sent one after the other with
// nothing else done (the raw HTTP time). Prints figures; asserts nothing.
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
#include <QElapsedTimer>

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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? atoi(argv[1]) : 10000;
    const bool xandikos = qgetenv("SERVER") == "xandikos";
    DavServer server(xandikos ? DavServer::Xandikos : DavServer::Radicale);
    if (!server.start()) {
        std::fprintf(stderr, "%s did not start\n", xandikos ? "xandikos" : "radicale");
        return 1;
    }
    auto client = [&] { return std::make_unique<CardDavClient>(server.url(), server.user(), server.password()); };
    QTemporaryDir dir;

    // Up: n cards here, an empty book there.
    const QUrl up = server.newBook();
    MemorySyncArchive here;
    for (int i = 0; i < n; ++i)
        here.list.append(card(i));
    SyncState stateUp;
    QElapsedTimer t;
    t.start();
    {
        auto c = client();
        CardSync sync(*c, here, stateUp, dir.filePath("up.json"));
        if (!sync.run(up))
            std::fprintf(stderr, "up: %s\n", qPrintable(sync.error()));
    }
    const double upTime = seconds(t);
    std::printf("first sync up, %d cards: %.2f s (peak memory so far %ld KiB)\n", n, upTime, peakKiB());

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
    t.restart();
    {
        auto c = client();
        CardSync sync(*c, there, stateDown, dir.filePath("down.json"));
        if (!sync.run(up))
            std::fprintf(stderr, "down: %s\n", qPrintable(sync.error()));
    }
    std::printf("first sync down, %lld cards: %.2f s, of which writing the archive file %.2f s (peak memory so far "
                "%ld KiB)\n",
                archive.cardCount(), seconds(t), there.writeNs / 1e9, peakKiB());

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
    t.restart();
    CardSync::Counts counts;
    {
        auto c = client();
        CardSync sync(*c, here, stateUp, dir.filePath("up.json"));
        sync.run(up);
        counts = sync.counts();
    }
    std::printf("sync with one change on each side: %.3f s (%d up, %d down)\n", seconds(t), counts.uploaded,
                counts.downloaded);

    // The raw HTTP time of the same first sync up: n PUTs of ready-made cards into a new book.
    const QUrl raw = server.newBook();
    QList<QByteArray> bodies;
    for (int i = 0; i < n; ++i)
        bodies.append(CardMerge::newCard(card(i), "raw-" + QByteArray::number(i)));
    t.restart();
    {
        auto c = client();
        for (int i = 0; i < n; ++i)
            c->put(raw.resolved(QUrl(QStringLiteral("raw-%1.vcf").arg(i))), bodies[i], {});
    }
    const double rawUp = seconds(t);
    t.restart();
    {
        auto c = client();
        QHash<QString, QByteArray> etags;
        QList<CardDavClient::Card> cards;
        c->listCards(raw, etags);
        c->fetch(raw, etags.keys(), cards);
    }
    std::printf("raw HTTP: %d PUTs %.2f s (sync up / raw = %.2f); listing and fetching them %.2f s\n", n, rawUp,
                upTime / rawUp, seconds(t));
    std::printf("peak memory: %ld KiB\n", peakKiB());
    return 0;
}
