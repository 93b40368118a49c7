// bench_cipher_file encode|decode <path> <password>: one command on one file, as the
// frame runs it. Prints the seconds until the command returned, which is what the user
// waits for; the whole run also holds start-up and exit.
#include "cipher/EncodedFile.h"

#include <chrono>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[2]);
    const QByteArray password(argv[3]);
    const auto start = std::chrono::steady_clock::now();
    const EncodedFile::Outcome outcome = std::strcmp(argv[1], "encode") == 0 ? EncodedFile::Codifica(path, password)
                                                                             : EncodedFile::Decodifica(path, password);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.3f\n", took.count());
    if (!outcome.ok)
        std::fprintf(stderr, "%s\n", outcome.message.toLocal8Bit().constData());
    return outcome.ok ? 0 : 1;
}
