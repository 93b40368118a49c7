// Drives the sync of an archive file with an address book, one step per run, for the rounds
// that kill a sync at a random moment (benchmarks/carddav/kill-rounds.sh):
//   sync_driver sync ARCHIVE BOOK                  one sync to its end: exit 0, or 1 with the reason;
//                                                  prints "progress DONE TOTAL" as it goes
//   sync_driver fill ARCHIVE BOOK N EXPECTED       a new archive with N cards here, N other cards put
//                                                  on the book; EXPECTED lists all 2N
//   sync_driver change ARCHIVE BOOK SEED K EXPECTED  K cards edited and K deleted on each side (all
//                                                  different cards), EXPECTED rewritten to match
//   sync_driver check ARCHIVE BOOK EXPECTED        both sides hold exactly the cards of EXPECTED, and
//                                                  the records name every card of both, once
// The server's side is written and read with plain requests of its own (Phone.h), not with the
// sync's client. The login, if any, is taken from PV_DAV_USER and PV_DAV_PASSWORD.
#include "addressbook/ArchiveForSync.h"
#include "addressbook/ArchiveSchema.h"
#include "addressbook/DatabaseCardArchive.h"
#include "carddav/CardDavClient.h"
#include "carddav/CardMerge.h"
#include "carddav/CardSync.h"
#include "platform/DbEngine.h"

#include "Phone.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace {

// Empty when the variable is unset. Phone then sends no Authorization.
QString user()
{
    return qEnvironmentVariable("PV_DAV_USER");
}

QString password()
{
    return qEnvironmentVariable("PV_DAV_PASSWORD");
}

QUrl origin(const QUrl& book)
{
    return book.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

// Kept percent-encoded, because Phone appends it unchanged. fill() appends "la-N.vcf", so the book
// URL must end in '/'.
QByteArray bookPath(const QUrl& book)
{
    return book.path(QUrl::FullyEncoded).toUtf8();
}

// Exit code 2 keeps setup and usage errors apart from 1, which sync and check return for a sync
// that failed or sides that do not match.
int fail(const char* what)
{
    std::fprintf(stderr, "sync_driver: %s\n", what);
    return 2;
}

// Only Cognome and EMail depend on `key`. change() finds server cards by Cognome, so keys must be
// unique.
AddressCard makeCard(const QString& key)
{
    AddressCard c;
    c[CardField::Cognome] = key;
    c[CardField::Nome] = QStringLiteral("Nome");
    c[CardField::Indirizzo] = QStringLiteral("Via Roma 1");
    c[CardField::Citta] = QStringLiteral("Torino");
    c[CardField::Telefono] = QStringLiteral("011 555 0000");
    c[CardField::EMail] = key.toLower() + QStringLiteral("@example.org");
    return c;
}

// A card per line, its fields separated by tabs (the cards made here hold neither tabs nor
// line ends).
QString line(const AddressCard& c)
{
    // Fields go in AddressCard's own order, and empty ones still get their separator, so
    // fromLine() restores them by position.
    return QStringList(c.field.begin(), c.field.end()).join(QLatin1Char('\t'));
}

AddressCard fromLine(const QString& l)
{
    AddressCard c;
    const QStringList fields = l.split(QLatin1Char('\t'));
    // Extra columns are ignored, and missing ones stay empty.
    for (int i = 0; i < CardField::Count && i < fields.size(); ++i)
        c[i] = fields[i];
    return c;
}

bool writeExpected(const QString& path, const QList<AddressCard>& cards)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (const AddressCard& c : cards)
        f.write(line(c).toUtf8() + '\n');
    // A flush failure is reported as a failure to write.
    return f.flush();
}

QList<AddressCard> readExpected(const QString& path)
{
    QList<AddressCard> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    // Empty lines are skipped, so the final line end adds no card.
    for (const QByteArray& l : f.readAll().split('\n')) {
        if (!l.isEmpty())
            out.append(fromLine(QString::fromUtf8(l)));
    }
    return out;
}

struct ServerCard
{
    QByteArray href;
    QByteArray etag;
    QByteArray vcard;
    AddressCard card;
};

// Prefers the ETag from the GET and falls back to the listing's. A vCard that fails to parse
// becomes an empty card, which check() then reports as extra.
QList<ServerCard> serverCards(Phone& phone, const QUrl& book)
{
    QList<ServerCard> out;
    const QHash<QByteArray, QByteArray> listed = phone.list(bookPath(book));
    for (auto it = listed.constBegin(); it != listed.constEnd(); ++it) {
        const Phone::Answer a = phone.get(it.key());
        out.append({it.key(), a.etag.isEmpty() ? it.value() : a.etag, a.body,
                    CardMerge::toCard(a.body).value_or(AddressCard())});
    }
    return out;
}

// The archive's cards by row, read with plain SQL.
QMap<qint64, AddressCard> archiveCards(Database& db)
{
    // Column 0 is rowid, so field i is read from column i + 1. A query that fails leaves the map
    // empty.
    QMap<qint64, AddressCard> out;
    QStringList names;
    for (int i = 0; i < CardField::Count; ++i)
        names << DBEngine::quoteName(CardField::name(i));
    QSqlQuery q(db.connection());
    q.exec(QStringLiteral("SELECT rowid, %1 FROM %2").arg(names.join(QStringLiteral(", ")), ArchiveSchema::Table));
    while (q.next()) {
        AddressCard c;
        for (int i = 0; i < CardField::Count; ++i)
            c[i] = q.value(i + 1).toString();
        out.insert(q.value(0).toLongLong(), c);
    }
    return out;
}

int sync(const QString& archivePath, const QUrl& book)
{
    // The flags passed here differ from those in check().
    std::unique_ptr<Database> db = DBEngine::OpenDatabase(archivePath, true, false);
    if (!db)
        return fail("the archive does not open");
    DatabaseCardArchive archive([&] { return db.get(); });
    ArchiveForSync forSync(archive);
    CardDavClient client(origin(book), user(), password());
    CardSync sync(client, forSync);
    // Progress is printed only when `done` changes, and each line is flushed at once. That way the
    // kill script sees every step before it kills the process.
    int last = -1;
    QObject::connect(&sync, &CardSync::progress, [&](int done, int total) {
        if (done != last) {
            std::printf("progress %d %d\n", done, total);
            std::fflush(stdout);
            last = done;
        }
    });
    // Stays 1 if the event loop ends without `finished`.
    int status = 1;
    QObject::connect(&sync, &CardSync::finished, [&](bool ok) {
        const CardSync::Counts& n = sync.counts();
        std::printf("finished %s: %d up, %d down, %d deleted there, %d deleted here, %d paired, %d conflicts, %d "
                    "left%s%s\n",
                    ok ? "ok" : "failed", n.uploaded, n.downloaded, n.deletedRemote, n.deletedLocal, n.paired,
                    n.conflicts, n.left, ok ? "" : ": ", qPrintable(sync.error()));
        if (!sync.damage().isEmpty())
            std::printf("records not trusted: %s\n", qPrintable(sync.damage()));
        std::fflush(stdout);
        status = ok ? 0 : 1;
        QCoreApplication::quit();
    });
    // Signals are connected first, and start is deferred until the loop runs. A `finished` emitted
    // before exec() would call quit() with no loop running, and exec() would then wait forever.
    QTimer::singleShot(0, [&] { sync.start(book); });
    QCoreApplication::exec();
    db->Close();
    return status;
}

int fill(const QString& archivePath, const QUrl& book, int n, const QString& expectedPath)
{
    // Always starts from a fresh archive. All N local cards are added in one transaction, with
    // empty fields stored as null.
    QFile::remove(archivePath);
    std::unique_ptr<Database> made = DBEngine::CreateDatabase(archivePath, DBEngine::GeneralLocale);
    if (!made)
        return fail("the archive cannot be made");
    made->TableDefs.Append(ArchiveSchema::nomi());
    QList<AddressCard> expected;
    {
        auto rs = made->OpenRecordset(ArchiveSchema::Table);
        made->BeginTrans();
        for (int i = 0; i < n; ++i) {
            const AddressCard c = makeCard(QStringLiteral("Qui%1").arg(i));
            rs->AddNew();
            for (int f = 0; f < CardField::Count; ++f)
                rs->setValue(f, c[f].isEmpty() ? QVariant() : QVariant(c[f]));
            rs->Update();
            expected.append(c);
        }
        made->CommitTrans();
    }
    made->Close();
    Phone phone(origin(book), user(), password());
    // Server cards get UID "la-i" at "<book>la-i.vcf". The first failed PUT ends the run before
    // EXPECTED is written. EXPECTED lists "Qui0".."Qui{N-1}", then "La0".."La{N-1}".
    for (int i = 0; i < n; ++i) {
        const AddressCard c = makeCard(QStringLiteral("La%1").arg(i));
        const QByteArray uid = "la-" + QByteArray::number(i);
        if (!phone.put(bookPath(book) + uid + ".vcf", CardMerge::newCard(c, uid)).ok())
            return fail("a card was not put on the book");
        expected.append(c);
    }
    return writeExpected(expectedPath, expected) ? 0 : fail("the list of cards cannot be written");
}

int change(const QString& archivePath, const QUrl& book, quint32 seed, int k, const QString& expectedPath)
{
    QList<AddressCard> expected = readExpected(expectedPath);
    // The change needs 4k distinct cards: with 10 cards, k = 2 picks 8 of them.
    if (expected.size() < 4 * k)
        return fail("too few cards to change");
    // 4k different cards: k edited here, k deleted here, k edited there, k deleted there.
    QRandomGenerator random(seed);
    QList<int> order(expected.size());
    std::iota(order.begin(), order.end(), 0);
    // The seed fixes the order, so the same seed on the same EXPECTED picks the same cards.
    std::shuffle(order.begin(), order.end(), random);
    const QString mark = QStringLiteral("Modifica %1").arg(seed);

    std::unique_ptr<Database> db = DBEngine::OpenDatabase(archivePath, true, false);
    if (!db)
        return fail("the archive does not open");
    QMap<qint64, AddressCard> here = archiveCards(*db);
    Phone phone(origin(book), user(), password());
    QHash<QString, ServerCard> there;
    for (const ServerCard& s : serverCards(phone, book))
        there.insert(s.card[CardField::Cognome], s);
    // The first row whose card equals `c`, or 0. `here` is read once and never updated, which
    // works because each card is touched at most once.
    auto rowOf = [&](const AddressCard& c) { return here.key(c, 0); };

    QSet<int> gone;
    QSqlQuery q(db->connection());
    for (int j = 0; j < 4 * k; ++j) {
        const int at = order[j];
        AddressCard& c = expected[at];
        // With k = 2: j 0–1 edit here, 2–3 delete here, 4–5 edit there, 6–7 delete there.
        const int what = j / k; // 0 edit here, 1 delete here, 2 edit there, 3 delete there
        if (what < 2) {
            const qint64 row = rowOf(c);
            if (row == 0)
                return fail("a card to change is not in the archive");
            if (what == 0) {
                // `c` refers into `expected`, so EXPECTED gets the new value along with the
                // archive.
                c[CardField::Citta] = mark;
                q.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?")
                              .arg(ArchiveSchema::Table, DBEngine::quoteName(CardField::name(CardField::Citta))));
                q.addBindValue(mark);
            } else {
                gone.insert(at);
                q.prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(ArchiveSchema::Table));
            }
            q.addBindValue(row);
            // The change counts only if exactly one row changed.
            if (!q.exec() || q.numRowsAffected() != 1)
                return fail("the archive's card was not changed");
        } else {
            const auto s = there.constFind(c[CardField::Cognome]);
            // The book's copy must still equal the expected card, so the edit starts from known
            // content.
            if (s == there.constEnd() || s->card != c)
                return fail("a card to change is not on the book");
            if (what == 2) {
                c[CardField::Telefono] = QStringLiteral("02 %1").arg(seed);
                // Merges the change into the card's own vCard text and sends it with If-Match on
                // its ETag. A card changed in between is then refused.
                if (!phone.put(s->href, CardMerge::merged(s->vcard, c), s->etag).ok())
                    return fail("the book's card was not edited");
            } else {
                gone.insert(at);
                if (!phone.remove(s->href).ok())
                    return fail("the book's card was not deleted");
            }
        }
    }
    db->Close();
    QList<AddressCard> kept;
    // Deleted cards are dropped by index. Edited ones stay with their new values.
    for (int i = 0; i < expected.size(); ++i) {
        if (!gone.contains(i))
            kept.append(expected[i]);
    }
    return writeExpected(expectedPath, kept) ? 0 : fail("the list of cards cannot be written");
}

// Cards of `have` missing from `want` and the other way round, counted as multisets.
int differences(const char* side, const QList<AddressCard>& have, const QList<AddressCard>& want)
{
    // Each card line counts +1 per wanted copy and −1 per held copy. A positive count is missing
    // and a negative one is extra. Want {A, A} and have {A, B} gives A +1 and B −1, so 2
    // differences. Only the first 5 are printed, but all are counted.
    QHash<QString, int> count;
    for (const AddressCard& c : want)
        ++count[line(c)];
    for (const AddressCard& c : have)
        --count[line(c)];
    int wrong = 0;
    for (auto it = count.constBegin(); it != count.constEnd(); ++it) {
        if (it.value() == 0)
            continue;
        if (wrong++ < 5)
            std::printf("WRONG %s: %s %d time(s): %s\n", side, it.value() > 0 ? "missing" : "extra",
                        std::abs(it.value()),
                        qPrintable(QString(it.key()).replace(QLatin1Char('\t'), QLatin1Char('|'))));
    }
    return wrong;
}

int check(const QString& archivePath, const QUrl& book, const QString& expectedPath)
{
    const QList<AddressCard> expected = readExpected(expectedPath);
    std::unique_ptr<Database> db = DBEngine::OpenDatabase(archivePath, false, true);
    if (!db)
        return fail("the archive does not open");
    const QMap<qint64, AddressCard> here = archiveCards(*db);
    Phone phone(origin(book), user(), password());
    const QList<ServerCard> there = serverCards(phone, book);
    QList<AddressCard> thereCards;
    QSet<QString> hrefs;
    for (const ServerCard& s : there) {
        thereCards.append(s.card);
        // Hrefs are decoded on both sides, so a record matches a book card whatever its
        // percent-encoding.
        hrefs.insert(QUrl::fromPercentEncoding(s.href));
    }
    int wrong = differences("here", here.values(), expected) + differences("there", thereCards, expected);

    // Every record names a card of both sides, and every card of both sides has one.
    QSqlQuery q(db->connection());
    q.exec(QStringLiteral("SELECT href, card FROM %1").arg(ArchiveForSync::CardsTable));
    QSet<QString> recordedHrefs;
    QSet<qint64> recordedRows;
    int records = 0;
    while (q.next()) {
        ++records;
        const QString href = QUrl::fromPercentEncoding(q.value(0).toString().toUtf8());
        recordedHrefs.insert(href);
        recordedRows.insert(q.value(1).toLongLong());
        // `wrong` grows with every fault found, but only the first 5 are printed.
        if (!hrefs.contains(href) && wrong++ < 5)
            std::printf("WRONG records: %s is not on the book\n", qPrintable(href));
        if (!here.contains(q.value(1).toLongLong()) && wrong++ < 5)
            std::printf("WRONG records: row %lld is not in the archive\n", q.value(1).toLongLong());
    }
    // Distinct hrefs and rows, as many as the cards on each side. Together with the checks above,
    // this means records and cards pair one to one.
    if ((records != recordedHrefs.size() || records != recordedRows.size() || records != here.size()
         || records != there.size())
        && wrong++ < 5)
        std::printf("WRONG records: %d records (%lld hrefs, %lld rows) for %lld cards here and %lld there\n", records,
                    recordedHrefs.size(), recordedRows.size(), here.size(), there.size());
    std::printf("%s: %lld cards here, %lld there, %d records, %lld expected\n", wrong ? "WRONG" : "right", here.size(),
                there.size(), records, expected.size());
    return wrong ? 1 : 0;
}

} // namespace

// The argument order is verb, ARCHIVE, BOOK. "sync" ignores extra arguments, while the other verbs
// need their exact count. A non-numeric N, SEED or K reads as 0.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = QCoreApplication::arguments();
    if (a.size() < 4)
        return fail("usage: sync_driver sync|fill|change|check ARCHIVE BOOK ...");
    const QString verb = a[1];
    const QUrl book(a[3]);
    if (verb == QLatin1String("sync"))
        return sync(a[2], book);
    if (verb == QLatin1String("fill") && a.size() == 6)
        return fill(a[2], book, a[4].toInt(), a[5]);
    if (verb == QLatin1String("change") && a.size() == 7)
        return change(a[2], book, a[4].toUInt(), a[5].toInt(), a[6]);
    if (verb == QLatin1String("check") && a.size() == 5)
        return check(a[2], book, a[4]);
    return fail("usage: sync_driver sync|fill|change|check ARCHIVE BOOK ...");
}
