// One step of the vCard transfer a run, so that each step's time and peak memory are its own:
//   bench_vcard_transfer make N file.vcf        writes N varied cards
//   bench_vcard_transfer big N file.vcf         writes one card with N notes of almost 1 MiB each
//   bench_vcard_transfer import file.vcf a.mdb  creates the archive a.mdb and imports the file
//   bench_vcard_transfer export a.mdb file.vcf  exports every card of a.mdb
// Prints the seconds the step itself took (opening and creating the archive left out).

#include "ArchiveFiles.h"

#include "addressbook/ArchiveSchema.h"
#include "addressbook/DatabaseCardArchive.h"
#include "addressbook/VCardReader.h"
#include "addressbook/VCardTransfer.h"
#include "addressbook/VCardWriter.h"
#include "platform/DbEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

namespace {

const char* const Surnames[] = {"Rossi", "Bianchi", "D'Alò", "Esposito", "Romano", "Colombo", "Ricci", "Marino"};
const char* const Names[] = {"Mario", "Niccolò", "Giulia", "Zoë", "Francesca", "Luca", "Anna Maria", "Pietro"};
const char* const Towns[] = {"Milano", "Città di Castello", "Forlì", "Torino", "Napoli", "Cantù", "Bari"};

int make(qint64 count, const QString& path)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    for (qint64 i = 0; i < count; ++i) {
        AddressCard c;
        c[CardField::Cognome] = QString::fromUtf8(Surnames[i % 8]) + QString::number(i);
        c[CardField::Nome] = QString::fromUtf8(Names[(i / 8) % 8]);
        if (i % 3 == 0)
            c[CardField::Societa] = QStringLiteral("Ditta %1, S.r.l.").arg(i % 977);
        c[CardField::Indirizzo] = QStringLiteral("Via Garibaldi %1").arg(i % 200);
        c[CardField::CodPostale] = QStringLiteral("%1").arg(10000 + i % 89999);
        c[CardField::Citta] = QString::fromUtf8(Towns[i % 7]);
        c[CardField::Nazione] = QStringLiteral("Italia");
        c[CardField::Telefono] = QStringLiteral("02/%1").arg(1000000 + i);
        if (i % 4 == 0)
            c[CardField::Fax] = QStringLiteral("02/%1").arg(2000000 + i);
        c[CardField::EMail] = QStringLiteral("persona%1@example.it").arg(i);
        if (i % 2 == 0)
            c[CardField::Commenti] = QStringLiteral("Cliente dal %1; paga a 30 giorni.\nChiamare dopo le 15, "
                                                    "non il lunedì.")
                                         .arg(1990 + i % 30);
        if (out.write(VCardWriter::card(c)) < 0)
            return 1;
    }
    return 0;
}

// One card whose notes together are N MiB: each NOTE line is just short of the longest line the
// reader keeps, so that all of them are read.
int makeBig(qint64 notes, const QString& path)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    QByteArray note(VCardReader::MaxLine - 64, 'n');
    for (qsizetype i = 0; i < note.size(); i += 80)
        note[i] = ' ';
    QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Grande;Scheda;;;\r\nFN:Scheda Grande\r\n";
    if (out.write(card) < 0)
        return 1;
    for (qint64 i = 0; i < notes; ++i)
        if (out.write("NOTE:") < 0 || out.write(note) < 0 || out.write("\r\n") < 0)
            return 1;
    // A small card after it, so that reading goes on past the large one.
    AddressCard after;
    after[CardField::Cognome] = QStringLiteral("Piccola");
    return out.write("END:VCARD\r\n") < 0 || out.write(VCardWriter::card(after)) < 0 ? 1 : 0;
}

std::unique_ptr<Database> open(const QString& path, bool create)
{
    return create ? ArchiveFiles::openNew(path) : DBEngine::OpenDatabase(path, true, false);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr,
                     "usage: %s make N file.vcf | big N file.vcf | import file.vcf a.mdb | export a.mdb file.vcf\n",
                     argv[0]);
        return 2;
    }
    if (args[1] == "make")
        return make(args[2].toLongLong(), args[3]);
    if (args[1] == "big")
        return makeBig(args[2].toLongLong(), args[3]);

    const bool importing = args[1] == "import";
    try {
        std::unique_ptr<Database> db = open(importing ? args[3] : args[2], importing);
        if (!db)
            return 1;
        DatabaseCardArchive archive([&] { return db.get(); });
        QElapsedTimer timer;
        if (importing) {
            QFile in(args[2]);
            if (!in.open(QIODevice::ReadOnly))
                return 1;
            timer.start();
            const VCardTransfer::ImportResult r = VCardTransfer::importCards(in, in.size(), archive);
            const double seconds = timer.nsecsElapsed() / 1e9;
            if (r.outcome != VCardTransfer::ImportResult::Done)
                return 1;
            std::printf("%.3f %d %d\n", seconds, r.imported, r.skipped);
        } else {
            timer.start();
            const VCardTransfer::ExportResult r = VCardTransfer::exportCards(archive, args[3]);
            const double seconds = timer.nsecsElapsed() / 1e9;
            if (r.outcome != VCardTransfer::ExportResult::Done)
                return 1;
            std::printf("%.3f %d\n", seconds, r.written);
        }
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
