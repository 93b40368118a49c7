#include "cipher/EncodedFile.h"

#include "cipher/TextCipher.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace EncodedFile {

namespace {

const QString Unchanged = QStringLiteral(" Il file non è stato modificato.");

QString reasonFor(int error)
{
    switch (error) {
    case EACCES:
    case EPERM: return QStringLiteral("permesso negato");
    case ENOSPC: return QStringLiteral("spazio esaurito sul disco");
    case EDQUOT: return QStringLiteral("quota del disco superata");
    case EFBIG: return QStringLiteral("superata la dimensione massima consentita per un file");
    case EROFS: return QStringLiteral("il disco è in sola lettura");
    case ENOENT: return QStringLiteral("il file non esiste");
    case EISDIR: return QStringLiteral("è una cartella");
    case EIO: return QStringLiteral("errore di lettura o scrittura sul disco");
    case ENAMETOOLONG: return QStringLiteral("nome troppo lungo");
    case ELOOP: return QStringLiteral("troppi collegamenti simbolici");
    case EMFILE:
    case ENFILE: return QStringLiteral("troppi file aperti");
    case ETXTBSY: return QStringLiteral("il file è in uso");
    default: return QString::fromLocal8Bit(std::strerror(error));
    }
}

QString quoted(const QString& path)
{
    return QStringLiteral("\"%1\"").arg(path);
}

Outcome failure(const QString& what, const QString& path, const QString& reason)
{
    return {false, QStringLiteral("%1 %2: %3.").arg(what, quoted(path), reason) + Unchanged};
}

// A read-only descriptor of a regular file; opening without blocking keeps a FIFO from
// holding the program, and fstat on the open descriptor rules out a swap after a check.
class Source
{
public:
    ~Source()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // 0 on success, else an errno value; -1 when the path is not a regular file.
    int open(const QString& path)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (m_fd < 0)
            return errno;
        struct stat st;
        if (::fstat(m_fd, &st) != 0)
            return errno;
        if (!S_ISREG(st.st_mode))
            return -1;
        m_size = st.st_size;
        return 0;
    }

    // Fills `buffer` as far as the file goes; returns the bytes read, or -1 (errno set).
    qsizetype read(char* buffer, qsizetype size)
    {
        qsizetype done = 0;
        while (done < size) {
            const ssize_t n = ::read(m_fd, buffer + done, size_t(size - done));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return -1;
            }
            if (n == 0)
                break;
            done += n;
        }
        return done;
    }

    qint64 size() const { return m_size; }

    // Once the file has been replaced, this descriptor holds the last reference to the
    // old content, and closing it frees that content's space on the disk: a tenth of a
    // second for a large file. Nothing depends on it any more, so the command does not
    // wait for it.
    void closeInBackground()
    {
        if (m_fd < 0)
            return;
        try {
            std::thread([fd = m_fd] { ::close(fd); }).detach();
        } catch (const std::system_error&) {
            ::close(m_fd);
        }
        m_fd = -1;
    }

private:
    int m_fd = -1;
    qint64 m_size = 0;
};

QString openReason(int error)
{
    return error < 0 ? QStringLiteral("non è un file ordinario") : reasonFor(error);
}

bool writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Rewrites the file at `path`: `fill` writes the new content through `write` and
// returns an empty outcome or its own failure. The original is replaced only when the
// new file is complete and synced.
template <typename Fill>
Outcome replaceFile(const QString& path, Fill fill)
{
    // The file's own protection counts: a read-only file is not replaced behind its back.
    const QByteArray name = QFile::encodeName(path);
    if (::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) != 0)
        return failure(QStringLiteral("Impossibile scrivere il file"), path, reasonFor(errno));
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    if (::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return failure(QStringLiteral("Impossibile scrivere nella cartella del file"), path, reasonFor(errno));

    QSaveFile target(path);
    if (!target.open(QIODevice::WriteOnly))
        return failure(QStringLiteral("Impossibile scrivere nella cartella del file"), path, target.errorString());
    int writeError = 0;
    off64_t written = 0;
    auto write = [&](const char* data, qsizetype size) {
        if (!writeAll(target.handle(), data, size)) {
            writeError = errno;
            return false;
        }
        // Start putting each block on the disk now, so that the sync before the
        // replacement finds little left to do.
        ::sync_file_range(target.handle(), written, size, SYNC_FILE_RANGE_WRITE);
        written += size;
        return true;
    };
    Outcome outcome = fill(write);
    if (!outcome.ok || writeError) {
        target.cancelWriting();
        if (outcome.ok)
            outcome = failure(QStringLiteral("Impossibile scrivere il file"), path, reasonFor(writeError));
        return outcome;
    }
    if (!target.commit())
        return failure(QStringLiteral("Impossibile sostituire il file"), path, target.errorString());
    return {};
}

// Streams the source from its current place through the cipher into `write`, block by
// block, behind `prefix`: the first block sets the generator from the password, the
// others go on from it. Every block but the last is BlockSize bytes with the prefix, so
// the writes stay aligned to the file's pages.
template <typename Write>
Outcome cipherRest(Source& source, const QString& path, QByteArrayView password, Write& write,
                   QByteArrayView prefix = {})
{
    TextCipher cipher;
    QByteArray block(BlockSize, Qt::Uninitialized);
    std::memcpy(block.data(), prefix.data(), size_t(prefix.size()));
    qsizetype start = prefix.size();
    bool first = true;
    for (;;) {
        const qsizetype n = source.read(block.data() + start, block.size() - start);
        if (n < 0)
            return failure(QStringLiteral("Impossibile leggere il file"), path, reasonFor(errno));
        if (first)
            cipher.Processo(block.data() + start, n, password);
        else
            cipher.CifraTesto(block.data() + start, n);
        first = false;
        if (!write(block.constData(), start + n))
            return {}; // replaceFile reports the write error
        if (start + n < block.size())
            return {};
        start = 0;
    }
}

} // namespace

Selection readSelection(const QString& path)
{
    Selection selection;
    if (path.isEmpty() || QFileInfo(path).fileName().startsWith(QLatin1Char('.')))
        return selection;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return selection;
    selection.present = true;
    selection.header = QByteArray(SelectionHeaderSize, ' ');
    Source source;
    if (source.open(path) != 0)
        return selection;
    QByteArray start(SelectionHeaderSize, Qt::Uninitialized);
    const qsizetype n = source.read(start.data(), start.size());
    if (n >= 0)
        selection.header = start.left(n);
    return selection;
}

bool isEncoded(QByteArrayView header)
{
    return header.startsWith(Marker);
}

bool passwordMatches(QByteArrayView header, QByteArrayView password)
{
    return header.indexOf(ImprontaPassword(password)) == Marker.size();
}

QByteArray passwordBytes(const QString& password)
{
    return password.toUtf8();
}

Outcome Codifica(const QString& path, QByteArrayView password)
{
    Source source;
    if (const int error = source.open(path))
        return failure(QStringLiteral("Impossibile aprire il file"), path, openReason(error));
    const Outcome outcome = replaceFile(path, [&](auto& write) {
        const QByteArray header = Marker.toByteArray() + ImprontaPassword(password) + "\r\n";
        return cipherRest(source, path, password, write, header);
    });
    if (outcome.ok)
        source.closeInBackground();
    return outcome;
}

Outcome Decodifica(const QString& path, QByteArrayView password)
{
    Source source;
    if (const int error = source.open(path))
        return failure(QStringLiteral("Impossibile aprire il file"), path, openReason(error));
    QByteArray header(HeaderSize, Qt::Uninitialized);
    const qsizetype n = source.read(header.data(), header.size());
    if (n < 0)
        return failure(QStringLiteral("Impossibile leggere il file"), path, reasonFor(errno));
    if (n < HeaderSize)
        return {false, QStringLiteral("Il file %1 è più corto dell'intestazione di un file codificato (%2 byte) "
                                      "e non può essere decodificato.")
                               .arg(quoted(path))
                               .arg(HeaderSize) +
                           Unchanged};
    // The password was checked against the file as it was when chosen; decoding a file
    // that has changed since would strip and scramble content that is not ours.
    if (!isEncoded(header) || !passwordMatches(header.left(SelectionHeaderSize), password))
        return {false, QStringLiteral("Il file %1 è cambiato dopo la selezione e non è più codificato con "
                                      "questa password.")
                               .arg(quoted(path)) +
                           Unchanged};
    const Outcome outcome = replaceFile(path, [&](auto& write) { return cipherRest(source, path, password, write); });
    if (outcome.ok)
        source.closeInBackground();
    return outcome;
}

Outcome readWhole(const QString& path, QByteArray& content)
{
    Source source;
    if (const int error = source.open(path))
        return {false, QStringLiteral("Impossibile aprire il file %1: %2.").arg(quoted(path), openReason(error))};
    content = QByteArray(source.size(), Qt::Uninitialized);
    qsizetype total = 0;
    for (;;) {
        if (total == content.size())
            content.resize(total + BlockSize); // the file grew since fstat
        const qsizetype n = source.read(content.data() + total, content.size() - total);
        if (n < 0) {
            content.clear();
            return {false,
                    QStringLiteral("Impossibile leggere il file %1: %2.").arg(quoted(path), reasonFor(errno))};
        }
        total += n;
        if (total < content.size())
            break;
    }
    content.truncate(total);
    return {};
}

QString viewerText(QByteArray bytes)
{
    constexpr qsizetype Replaced = 5000;
    char* data = bytes.data();
    const qsizetype head = std::min(bytes.size(), Replaced);
    for (qsizetype i = 0; i < head; ++i)
        if (data[i] == '\0')
            data[i] = '\1';
    const qsizetype end = bytes.indexOf('\0', head);
    if (end >= 0)
        bytes.truncate(end);

    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return text;
}

} // namespace EncodedFile
