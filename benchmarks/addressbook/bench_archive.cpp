// bench_archive --make N FILE   writes an archive of N generated cards (Italian names, accents)
// bench_archive --measure FILE  times the address book's commands on it (median ms of several)
// bench_archive --sqlite FILE   times the same work as --measure through SQLite's C API alone:
//                               the queries the sqlite3 tool would run, every row stepped
//                               and read (median ms of as many runs)
// bench_archive --load FILE     loads it, shows the first card and ends (for peak memory)
// bench_archive --note FILE KIB [blanks]  writes an archive of one card whose note is KIB KiB of
//                               letters (one word, or words of 7 letters), loads it and times
//                               showing the note and scrolling it to its end (ms)
#include "addressbook/AddressBookFrame.h"
#include "addressbook/ArchiveSchema.h"
#include "platform/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextStream>
#include <QToolButton>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// Answers every box with its first button and every input box with the next scripted text.
class QuietDialogs : public Dialogs
{
public:
    QStringList inputs;
    int messageBox(QWidget*, const QString&, int style, const QString&) override
    {
        return (style & 0x0F) == 4 ? MsgAnswer::Yes : MsgAnswer::Ok;
    }
    bool inputBox(QWidget*, const QString&, const QString&, QString& text) override
    {
        if (inputs.isEmpty())
            return false;
        text = inputs.takeFirst();
        return true;
    }
    OpenFileResult openFile(QWidget*, const OpenFileRequest&) override { return {}; }
    OpenFileResult saveFile(QWidget*, const OpenFileRequest&) override { return {true, {}}; }
};

int make(long count, const QString& file)
{
    const QStringList surnames =
        QString::fromUtf8(
            "Rossi Russo Ferrari Esposito Bianchi Romano Colombo Ricci Marino Greco Bruno Gallo Conti De Luca Mancini "
            "Costa Giordano Rizzo Lombardi Moretti Barbieri Fontana Santoro Mariani Rinaldi Caruso Ferrara Galli Martini "
            "Leone Longo Gentile Martinelli Vitale Lombardo Serra Coppola De Santis D'Angelo Marchetti Parisi Villa "
            "Conte Ferraro Ferri Fabbri Bianco Marini Grasso Valentini Messina Sala De Angelis Gatti Pellegrini Palumbo "
            "Sanna Farina Rizzi Monti Cattaneo Morelli Amato Silvestri Mazza Testa Grassi Pellegrino Carbone Giuliani "
            "Benedetti Barone Rossetti Caputo Montanari Guerra Palmieri Bernardi Martino Fiore Niccolò Pàstore Fortunà "
            "Nicolò Cantù Forlì Mosè Giosuè Tosì Perù Canestrì")
            .split(' ');
    const QStringList names =
        QString::fromUtf8(
            "Mario Anna Luca Giulia Marco Chiara Andrea Sara Giuseppe Francesca Nicolò Noemi Mattia Aurora Lorenzo "
            "Sofia Tommaso Martina Niccolò Ilaria Gabriele Elena Leonardo Alice Riccardo Beatrice Zoè Raffaële")
            .split(' ');
    const QStringList towns =
        QString::fromUtf8(
            "Milano Roma Napoli Torino Palermo Genova Bologna Firenze Bari Catania Venezia Verona Messina Padova Trieste "
            "Brescia Taranto Prato Parma Modena Reggio Perugia Livorno Ravenna Cagliari Foggia Rimini Salerno Ferrara "
            "Sassari Latina Forlì Cantù Città di Castello Ortonà Sant'Antioco")
            .split(' ');
    std::unique_ptr<Database> db = DBEngine::CreateDatabase(file, DBEngine::GeneralLocale);
    if (!db)
        return 1;
    db->TableDefs.Append(ArchiveSchema::nomi());
    auto rs = db->OpenRecordset(ArchiveSchema::Table);
    quint64 x = 88172645463325252ull; // a fixed sequence: the same archive every time
    auto next = [&x](int n) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return int(x % quint64(n));
    };
    db->BeginTrans();
    for (long i = 0; i < count; ++i) {
        rs->AddNew();
        rs->setValue(0, surnames.at(next(surnames.size())));
        rs->setValue(1, names.at(next(names.size())));
        rs->setValue(2, QStringLiteral("Ditta %1").arg(next(5000)));
        rs->setValue(3, QStringLiteral("Via %1, %2").arg(towns.at(next(towns.size()))).arg(next(200) + 1));
        rs->setValue(4, QStringLiteral("%1").arg(next(100000), 5, 10, QLatin1Char('0')));
        rs->setValue(5, towns.at(next(towns.size())));
        rs->setValue(6, QStringLiteral("Italia"));
        rs->setValue(7, QStringLiteral("0%1-%2").arg(next(100)).arg(next(10000000)));
        rs->setValue(9, QStringLiteral("utente%1@esempio.it").arg(i));
        if (i % 7 == 0)
            rs->setValue(10, QString::fromUtf8("Note sulla scheda numero %1, con qualche parola in più.").arg(i));
        rs->Update();
    }
    db->CommitTrans();
    return 0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double timeIt(int runs, const std::function<void()>& before, const std::function<void()>& action)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (before)
            before();
        QElapsedTimer t;
        t.start();
        action();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    return median(times);
}

// Runs `sql` to its end and reads every column of every row, as showing the rows would.
void runQuery(sqlite3* db, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
        std::exit(1);
    }
    while (sqlite3_step(stmt) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            sqlite3_column_text(stmt, c);
    sqlite3_finalize(stmt);
}

// The same work as --measure, with as many runs, through SQLite's C API on an open database:
// no tool's start-up in the figures. SQLite has no Italian order of its own, so it sorts and
// compares with its case-blind NOCASE order.
int measureSqlite(const QString& file)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return 1;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT max(rowid) FROM Nomi", -1, &stmt, nullptr);
    sqlite3_step(stmt);
    const QByteArray last = QByteArray::number(sqlite3_column_int64(stmt, 0));
    sqlite3_finalize(stmt);
    const QByteArray byLast = "SELECT * FROM Nomi WHERE rowid = " + last;
    const struct
    {
        const char* name;
        int runs;
        const char* sql;
    } queries[] = {
        {"load", 7, "SELECT rowid FROM Nomi ORDER BY Cognome COLLATE NOCASE"},
        {"ordina_cognome", 7, "SELECT rowid FROM Nomi ORDER BY Cognome COLLATE NOCASE"},
        {"ordina_societa", 7, "SELECT rowid FROM Nomi ORDER BY \"Società\" COLLATE NOCASE"},
        {"ordina_cap", 7, "SELECT rowid FROM Nomi ORDER BY \"Cod postale\" COLLATE NOCASE"},
        {"ordina_citta", 7, "SELECT rowid FROM Nomi ORDER BY \"Città\" COLLATE NOCASE"},
        {"step", 51, "SELECT * FROM Nomi WHERE rowid = 50000"},
        {"last", 21, byLast.constData()},
        {"search", 21,
         "SELECT * FROM Nomi WHERE Cognome >= 'Ma' COLLATE NOCASE ORDER BY Cognome COLLATE NOCASE LIMIT 1"},
    };
    // Written for run.sh to read back, with a decimal point whatever the locale (printf would
    // write the Italian comma).
    for (const auto& q : queries)
        std::printf("%s %s\n", q.name,
                    QByteArray::number(timeIt(q.runs, {}, [&] { runQuery(db, q.sql); }), 'f', 4).constData());
    sqlite3_close(db);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == "--make")
        return make(args[2].toLong(), args[3]);
    if (args.size() < 3)
        return 2;
    if (args[1] == "--sqlite")
        return measureSqlite(args[2]);
    if (args[1] == "--note") {
        if (args.size() < 4)
            return 2;
        QString note(args[3].toLong() * 1024, QLatin1Char('x'));
        if (args.size() > 4 && args[4] == "blanks")
            for (qsizetype i = 7; i < note.size(); i += 8)
                note[i] = QLatin1Char(' ');
        std::unique_ptr<Database> db = DBEngine::CreateDatabase(args[2], DBEngine::GeneralLocale);
        if (!db)
            return 1;
        db->TableDefs.Append(ArchiveSchema::nomi());
        auto rs = db->OpenRecordset(ArchiveSchema::Table);
        rs->AddNew();
        rs->setValue(0, QStringLiteral("Rossi"));
        rs->setValue(CardField::Commenti, note);
        rs->Update();
        rs.reset();
        db->Close();
    }
    const QFileInfo file(args[2]);
    QDir::setCurrent(file.absolutePath());

    QuietDialogs dialogs;
    Platform platform;
    platform.dialogs = &dialogs;
    QWidget window;
    window.setWindowTitle(QStringLiteral("Pravento 1.0"));
    auto* frame = new AddressBookFrame(platform, &window);
    window.show();
    auto click = [frame](const char* name) { frame->findChild<QAbstractButton*>(name)->click(); };
    auto* surname = frame->findChild<QLineEdit*>("txtCampo(0)");
    auto* order = frame->findChild<QComboBox*>("cboOrdina");
    auto* control = frame->findChild<QWidget*>("dbNomi");
    auto arrow = [control](const char* name) { control->findChild<QToolButton*>(name)->click(); };

    if (args[1] == "--load") {
        click("cmdCaricaDb");
        std::printf("%s\n", qPrintable(surname->text()));
        return surname->text().isEmpty() ? 1 : 0;
    }
    if (args[1] == "--note") {
        auto* notes = frame->findChild<QPlainTextEdit*>("txtCampo(10)");
        QElapsedTimer t;
        t.start();
        click("cmdCaricaDb");
        notes->viewport()->grab();
        const double shown = t.nsecsElapsed() / 1e6;
        t.restart();
        notes->verticalScrollBar()->setValue(notes->verticalScrollBar()->maximum());
        notes->viewport()->grab();
        const double scrolled = t.nsecsElapsed() / 1e6;
        std::printf("note %s KiB%s: shown %.1f ms, scrolled to its end %.1f ms (%lld characters)\n",
                    qPrintable(args[3]), args.size() > 4 ? " with blanks" : "", shown, scrolled,
                    static_cast<long long>(notes->document()->characterCount() - 1));
        return 0;
    }
    if (args[1] != "--measure")
        return 2;

    QTextStream out(stdout);
    out.setRealNumberPrecision(4);
    out.setRealNumberNotation(QTextStream::FixedNotation);
    out << "load " << timeIt(7, {}, [&] { click("cmdCaricaDb"); }) << '\n';
    const char* keys[] = {"ordina_cognome", "ordina_societa", "ordina_cap", "ordina_citta"};
    for (int entry = 0; entry < 4; ++entry) {
        order->setCurrentIndex(entry);
        out << keys[entry] << ' ' << timeIt(7, {}, [&] { click("cmdOrdina"); }) << '\n';
    }
    order->setCurrentIndex(0);
    click("cmdOrdina");
    out << "step " << timeIt(51, {}, [&] { arrow("next"); }) << '\n';
    out << "last "
        << timeIt(
               21, [&] { arrow("first"); }, [&] { arrow("last"); })
        << '\n';
    out << "search "
        << timeIt(
               21,
               [&] {
                   dialogs.inputs = {QStringLiteral("Ma")};
                   arrow("first");
               },
               [&] { frame->CercaRecord(); })
        << '\n';
    out << "found " << surname->text() << '\n';
    return 0;
}
