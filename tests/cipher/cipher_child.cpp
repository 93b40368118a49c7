// Encodes or decodes one file in a process of its own, so that tests can limit its
// file size or kill it at any moment.
//   cipher_child encode|decode <path> <password> [largest file size in bytes]
// Prints the failure message, if any; exit status 0 on success, 1 on failure.

#include "cipher/EncodedFile.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <sys/resource.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    if (args.size() > 4) {
        // Past the limit a write fails with EFBIG instead of killing the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlim_t limit = args[4].toULongLong();
        const rlimit fileSize{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0)
            return 2;
    }
    const QByteArray password = EncodedFile::passwordBytes(args[3]);
    const EncodedFile::Outcome outcome = args[1] == QLatin1String("encode") ? EncodedFile::Codifica(args[2], password)
                                                                            : EncodedFile::Decodifica(args[2], password);
    QTextStream(stdout) << outcome.message;
    return outcome.ok ? 0 : 1;
}
