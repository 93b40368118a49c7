// Encodes or decodes one file in a process of its own, so that tests can kill it at any
// moment or run it as another user.
//   cipher_child encode|decode <path> <password>
// Prints the failure message, if any; exit status 0 on success, 1 on failure.

#include "cipher/EncodedFile.h"

#include <QCoreApplication>
#include <QTextStream>


int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    const QByteArray password = EncodedFile::passwordBytes(args[3]);
    const EncodedFile::Outcome outcome = args[1] == QLatin1String("encode") ? EncodedFile::Codifica(QFile::encodeName(args[2]), password)
                                                                            : EncodedFile::Decodifica(QFile::encodeName(args[2]), password);
    QTextStream(stdout) << outcome.message;
    return outcome.ok ? 0 : 1;
}
