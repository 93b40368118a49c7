// The address book's sync against a server on this machine (Xandikos, Radicale, or memdav.py
// beside this file, which keeps its books in memory), between real archive files:
//   1. first sync up: an archive of N cards into an empty book;
//   2. first sync down: the same book into a new, empty archive;
//   3. two syncs with nothing changed (the first archive again);
//   4. a sync with one card edited on each side.
// For each: the wall time, the longest the event loop went without running (a 5 ms timer in the
// sync's own thread records the largest gap between its ticks), and the process's peak memory
// during it. After each sync the cards on both sides are counted, and a wrong count ends the run
// with an error.
//   bench_carddav [N [xandikos|radicale|memdav [seeded]]]   (10,000 cards and Xandikos unless given;
//                                 seeded: Radicale's book filled at once, see seed())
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
#include "Phone.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

namespace {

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

// The process's peak resident memory in KiB: since the last reset, or since it started.
long peakSinceResetKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& l : f.readAll().split('\n')) {
        if (l.startsWith("VmHWM:"))
            return l.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

long peakKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The peak from now on is measured afresh (Linux: "5" to clear_refs resets VmHWM).
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().split(' ').mid(0, 3).join(' ')) : QString();
}

// Says what is wrong when `have` is not `want`.
bool expect(const char* what, qint64 have, qint64 want)
{
    if (have != want)
        std::fprintf(stderr, "WRONG: %s: %lld, not %lld\n", what, have, want);
    return have == want;
}

// An archive file opened as the program opens it, with the sync's view of it.
struct Archive
{
    std::unique_ptr<Database> db;
    std::unique_ptr<DatabaseCardArchive> cards;
    std::unique_ptr<ArchiveForSync> forSync;

    static std::unique_ptr<Archive> make(const QString& path, int n)
    {
        {
            std::unique_ptr<Database> made = DBEngine::CreateDatabase(path, DBEngine::GeneralLocale);
            if (!made)
                return nullptr;
            made->TableDefs.Append(ArchiveSchema::nomi());
            auto rs = made->OpenRecordset(ArchiveSchema::Table);
            made->BeginTrans();
            for (int i = 0; i < n; ++i) {
                const AddressCard c = card(i);
                rs->AddNew();
                for (int f = 0; f < CardField::Count; ++f)
                    rs->setValue(f, c[f].isEmpty() ? QVariant() : QVariant(c[f]));
                rs->Update();
            }
            made->CommitTrans();
            made->Close();
        }
        auto a = std::make_unique<Archive>();
        a->db = DBEngine::OpenDatabase(path, true, false);
        if (!a->db)
            return nullptr;
        a->cards = std::make_unique<DatabaseCardArchive>([db = a->db.get()] { return db; });
        a->forSync = std::make_unique<ArchiveForSync>(*a->cards);
        return a;
    }

    qint64 count()
    {
        QSqlQuery q(db->connection());
        return q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(ArchiveSchema::Table)) && q.next()
                   ? q.value(0).toLongLong()
                   : -1;
    }
    bool exec(const QString& sql, const QVariantList& values)
    {
        QSqlQuery q(db->connection());
        q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(v);
        return q.exec();
    }
    QString value(const QString& sql, const QVariant& bound)
    {
        QSqlQuery q(db->connection());
        q.prepare(sql);
        q.addBindValue(bound);
        return q.exec() && q.next() ? q.value(0).toString() : QString();
    }
};

struct Measured
{
    bool ok = false;
    double seconds = 0;
    double longestStallMs = 0;
    double stallEndedAt = 0; // seconds into the sync
    int stallFrom = 0;       // the sync's progress when the longest stall began, and when it ended
    int stallTo = 0;
    int total = 0;
    long peakKiB = 0;
    CardSync::Counts counts;
};

// One whole sync, with a client of its own as the program makes one for each sync, and a timer
// beside it in the same thread.
Measured measuredSync(DavServer& server, const QUrl& book, SyncArchive& archive, const char* what)
{
    Measured m;
    CardDavClient client(server.url(), server.user(), server.password());
    CardSync sync(client, archive);
    QEventLoop loop;
    QObject::connect(&sync, &CardSync::finished, &loop, [&](bool ok) {
        m.ok = ok;
        loop.quit();
    });
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(5);
    QElapsedTimer sinceTick;
    QElapsedTimer t;
    int done = 0, doneAtTick = 0;
    QObject::connect(&sync, &CardSync::progress, [&](int d, int total) {
        done = d;
        m.total = total;
    });
    // Where in the sync the longest stall was, to tell which of its stages it was.
    auto tick = [&] {
        const double gap = sinceTick.nsecsElapsed() / 1e6;
        if (gap > m.longestStallMs) {
            m.longestStallMs = gap;
            m.stallEndedAt = t.nsecsElapsed() / 1e9;
            m.stallFrom = doneAtTick;
            m.stallTo = done;
        }
        doneAtTick = done;
        sinceTick.restart();
    };
    QObject::connect(&ticker, &QTimer::timeout, tick);
    resetPeak();
    t.start();
    sinceTick.start();
    ticker.start();
    sync.start(book);
    loop.exec();
    ticker.stop();
    tick(); // the gap up to the end counts too
    m.seconds = t.nsecsElapsed() / 1e9;
    m.peakKiB = peakSinceResetKiB();
    m.counts = sync.counts();
    if (!m.ok)
        std::fprintf(stderr, "%s: %s\n", what, qPrintable(sync.error()));
    return m;
}

void print(const char* what, const Measured& m)
{
    const CardSync::Counts& n = m.counts;
    std::printf("%-34s %8.3f s   longest stall %6.1f ms   peak %6.1f MiB   (%d up, %d down, %d paired)   load %s\n",
                what, m.seconds, m.longestStallMs, m.peakKiB / 1024.0, n.uploaded, n.downloaded, n.paired,
                qPrintable(loadAverage()));
    std::printf("%-34s the longest stall ended %.3f s into it, its progress %d to %d of %d\n", "", m.stallEndedAt,
                m.stallFrom, m.stallTo, m.total);
    std::fflush(stdout);
}

qint64 serverCount(DavServer& server, const QUrl& book)
{
    CardDavClient c(server.url(), server.user(), server.password());
    qint64 count = -1;
    QEventLoop loop;
    c.listCards(book, [&](bool ok, const CardDavClient::Listing& l) {
        count = ok ? l.etags.size() : -1;
        loop.quit();
    });
    loop.exec();
    return count;
}

int changes(const CardSync::Counts& n)
{
    return n.uploaded + n.downloaded + n.deletedLocal + n.deletedRemote + n.conflicts + n.left + n.paired;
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

// Fills the book in one PUT on the collection, which Radicale takes as a whole book: a book of
// thousands of cards in a minute, where sending them one at a time takes hours on this server.
bool seed(DavServer& server, const QUrl& book, int n)
{
    QByteArray all;
    for (int i = 0; i < n; ++i)
        all += CardMerge::newCard(card(i), "bench-" + QByteArray::number(i));
    CardDavClient client(server.url(), server.user(), server.password());
    bool ok = false;
    QEventLoop loop;
    client.send("PUT", book, all, {{"Content-Type", "text/vcard"}}, [&](const CardDavClient::Reply& r) {
        ok = r.ok();
        if (!ok)
            std::fprintf(stderr, "the book could not be filled: %d %s\n", r.status, qPrintable(r.error));
        loop.quit();
    });
    loop.exec();
    return ok;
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
    QTemporaryDir dir;
    bool right = true;
    const QUrl book = server.newBook();
    std::unique_ptr<Archive> here = Archive::make(dir.filePath(QStringLiteral("here.pdb")), n);
    std::unique_ptr<Archive> there = Archive::make(dir.filePath(QStringLiteral("there.pdb")), 0);
    if (!here || !there) {
        std::fprintf(stderr, "no archive file\n");
        return 1;
    }
    std::printf("%d cards, %s, %d cores; peak before the syncs %.1f MiB\n", n, kind.constData(),
                QThread::idealThreadCount(), peakKiB() / 1024.0);

    // "seeded" (Radicale only): the book is filled at once, and the archive of the same cards meets
    // it in a first sync that pairs them all, in place of the first sync up.
    const bool seeded = argc > 3 && qstrcmp(argv[3], "seeded") == 0;
    if (seeded) {
        QElapsedTimer filling;
        filling.start();
        right &= expect("the book filled in one request", seed(server, book, n), 1);
        right &= expect("cards on the server after filling it", serverCount(server, book), n);
        std::printf("%-34s %8.3f s   (the server alone, not measured as a sync)\n", "book filled",
                    filling.elapsed() / 1e3);
    }
    if (!seeded) {
        const Measured up = measuredSync(server, book, *here->forSync, "first sync up");
        print("first sync up", up);
        right &= expect("first sync up went through", up.ok, 1);
        right &= expect("cards sent up", up.counts.uploaded, n);
        right &= expect("cards on the server after the sync up", serverCount(server, book), n);
    }

    const Measured down = measuredSync(server, book, *there->forSync, "first sync down");
    print("first sync down", down);
    right &= expect("first sync down went through", down.ok, 1);
    right &= expect("cards brought down", down.counts.downloaded, n);
    right &= expect("cards in the new archive after the sync down", there->count(), n);

    if (seeded) {
        const Measured full = measuredSync(server, book, *here->forSync, "first sync of a full archive");
        print("first sync of a full archive", full);
        right &= expect("first sync of a full archive went through", full.ok, 1);
        right &= expect("cards paired", full.counts.paired, n);
        right &= expect("cards sent or taken by it", full.counts.uploaded + full.counts.downloaded, 0);
    }

    // The first asks for the changes since the token of the sync up, taken before its own cards
    // went up: the server names them all. The second finds none.
    for (const char* what : {"sync with no change", "again with no change"}) {
        const Measured none = measuredSync(server, book, *here->forSync, what);
        print(what, none);
        right &= expect("the sync with no change went through", none.ok, 1);
        right &= expect("changes made by the sync with no change", changes(none.counts), 0);
        right &= expect("cards here after it", here->count(), n);
        right &= expect("cards on the server after it", serverCount(server, book), n);
    }

    // One card edited here, another edited there by another client.
    const QString city = DBEngine::quoteName(CardField::name(CardField::Citta));
    const QString surname = DBEngine::quoteName(CardField::name(CardField::Cognome));
    right &= expect(
        "the edit here",
        here->exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                       .arg(ArchiveSchema::Table, DBEngine::quoteName(CardField::name(CardField::Telefono)), surname),
                   {QStringLiteral("011 999999"), card(5)[CardField::Cognome]}),
        1);
    {
        const QString href = here->value(
            QStringLiteral("SELECT s.href FROM %1 s JOIN %2 n ON n.rowid = s.card WHERE n.%3 = ?")
                .arg(ArchiveForSync::CardsTable, ArchiveSchema::Table, surname),
            card(7)[CardField::Cognome]);
        Phone phone(server.url(), server.user(), server.password());
        const Phone::Answer got = phone.get(href.toUtf8());
        AddressCard edited = card(7);
        edited[CardField::Citta] = QStringLiteral("Asti");
        right &= expect("the edit there", phone.put(href.toUtf8(), CardMerge::merged(got.body, edited), got.etag).ok(),
                        1);
    }
    const Measured one = measuredSync(server, book, *here->forSync, "one change");
    print("sync with one change on each side", one);
    right &= expect("the sync with one change went through", one.ok, 1);
    right &= expect("cards sent up by the sync with one change", one.counts.uploaded, 1);
    right &= expect("cards brought down by the sync with one change", one.counts.downloaded, 1);
    right &= expect("cards here after it", here->count(), n);
    right &= expect(
        "the server's change here",
        here->value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(city, ArchiveSchema::Table, surname),
                    card(7)[CardField::Cognome])
            == QLatin1String("Asti"),
        1);
    right &= expect("cards on the server after it", serverCount(server, book), n);

    std::printf("peak memory of the whole run: %.1f MiB\n", peakKiB() / 1024.0);
    if (!right)
        return 1;
    std::printf("counts checked: %d cards on each side after each sync\n", n);
    return 0;
}
