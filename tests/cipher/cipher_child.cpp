// Encodes or decodes one file in a process of its own, so that tests can kill it at any
// moment or run it as another user.
//   cipher_child encode|decode <path> <password>
// Prints the failure message, if any; exit status 0 on success, 1 on failure.
//   cipher_child killed-in-place <path> <text>
// Rewrites the file in place and is killed half-way through writing `text` over it, as
// the program would be: the file is left half rewritten beside the complete copy.

#include "cipher/EncodedFile.h"
#include "platform/RegularFile.h"
#include "platform/SafeRewrite.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    if (args[1] == QLatin1String("killed-in-place")) {
        const QByteArray path = QFile::encodeName(args[2]);
        const QByteArray text = args[3].toUtf8();
        FileDescriptor fd;
        qint64 size = 0;
        if (openRegularFile(path, fd, size) != 0)
            return 1;
        SafeRewrite::rewriteInPlace(path, fd.get(), [&](int, qint64, const SafeRewrite::Write& write) {
            write(text.constData(), text.size() / 2);
            std::raise(SIGKILL);
            return QString();
        });
        return 1;
    }
    const QByteArray password = EncodedFile::passwordBytes(args[3]);
    const EncodedFile::Outcome outcome = args[1] == QLatin1String("encode")
                                             ? EncodedFile::Codifica(QFile::encodeName(args[2]), password)
                                             : EncodedFile::Decodifica(QFile::encodeName(args[2]), password);
    QTextStream(stdout) << outcome.message;
    return outcome.ok ? 0 : 1;
}
