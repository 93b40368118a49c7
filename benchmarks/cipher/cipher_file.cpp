// bench_cipher_file encode|decode <path> <password>: one command on one file, as the
// frame runs it.
#include "cipher/EncodedFile.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[2]);
    const QByteArray password(argv[3]);
    const EncodedFile::Outcome outcome = std::strcmp(argv[1], "encode") == 0 ? EncodedFile::Codifica(path, password)
                                                                             : EncodedFile::Decodifica(path, password);
    if (!outcome.ok)
        std::fprintf(stderr, "%s\n", outcome.message.toLocal8Bit().constData());
    return outcome.ok ? 0 : 1;
}
