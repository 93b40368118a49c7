// Saves cards into an archive one by one, for ever, and prints each card's number once its
// save has returned. The crash test kills it at random moments.
#include "addressbook/ArchiveSchema.h"
#include "platform/DbEngine.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    try {
        auto db = DBEngine::OpenDatabase(QString::fromLocal8Bit(argv[1]), true, false);
        auto rs = db->OpenRecordset(ArchiveSchema::Table);
        const QString notes = QString::fromUtf8("Note più lunghe di una pagina: ").repeated(200);
        for (long n = std::atol(argv[2]);; ++n) {
            rs->AddNew();
            rs->setValue(0, QStringLiteral("Scheda %1").arg(n));
            rs->setValue(CardField::Commenti, notes);
            rs->Update();
            std::printf("%ld\n", n);
            std::fflush(stdout);
        }
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
