#include "cipher/EncodedFile.h"

#include "cipher/TextCipher.h"
#include "platform/FileDescriptor.h"
#include "platform/RegularFile.h"
#include "platform/SafeRewrite.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace EncodedFile {

namespace {

using SafeRewrite::reasonFor;

const QString Unchanged = QStringLiteral(" Il file non è stato modificato.");

QString quoted(const QByteArray& path)
{
    return SafeRewrite::shown(path);
}

Outcome failure(const QString& what, const QByteArray& path, const QString& reason)
{
    return {false, QStringLiteral("%1 %2: %3.").arg(what, quoted(path), reason) + Unchanged};
}

using FileIo::readUpTo;

// A read-only descriptor of a regular file (see openRegularFile).
class Source
{
public:
    // 0 on success, else an errno value; -1 when the path is not a regular file.
    int open(const QByteArray& path) { return openRegularFile(path, m_fd, m_size); }

    int fd() const { return m_fd.get(); }
    qint64 size() const { return m_size; }

    // Once the file has been replaced, this descriptor holds the last reference to the
    // old content, and closing it frees that content's space on the disk: a tenth of a
    // second for a large file. Nothing depends on it any more, so the command does not
    // wait for it.
    void closeInBackground() { m_fd.closeInBackground(); }

private:
    FileDescriptor m_fd;
    qint64 m_size = 0;
};

QString openReason(int error)
{
    return error < 0 ? QStringLiteral("non è un file ordinario") : reasonFor(error);
}

// Streams `source` from `offset` through the cipher into `write`, block by block,
// behind `prefix`: the first block sets the generator from the password, the others go
// on from it. Every block but the last is BlockSize bytes with the prefix, so the
// writes stay aligned to the file's pages. Returns a failure message, or nothing (a
// failed write is reported by the writer).
QString cipherRest(int source, qint64 offset, const QByteArray& path, QByteArrayView password,
                   const SafeRewrite::Write& write, QByteArrayView prefix = {})
{
    if (!FileIo::seekTo(source, offset))
        return QStringLiteral("Impossibile leggere il file %1: %2.").arg(quoted(path), reasonFor(errno));
    TextCipher cipher;
    QByteArray block(BlockSize, Qt::Uninitialized);
    if (!prefix.isEmpty()) // an empty view may hold no pointer at all
        std::memcpy(block.data(), prefix.data(), size_t(prefix.size()));
    qsizetype start = prefix.size();
    bool first = true;
    for (;;) {
        const qsizetype n = readUpTo(source, block.data() + start, block.size() - start);
        if (n < 0)
            return QStringLiteral("Impossibile leggere il file %1: %2.").arg(quoted(path), reasonFor(errno));
        if (first)
            cipher.Processo(block.data() + start, n, password);
        else
            cipher.CifraTesto(block.data() + start, n);
        first = false;
        if (!write(block.constData(), start + n))
            return {};
        if (start + n < block.size())
            return {};
        start = 0;
    }
}

// A copy of the old content left by an interrupted run may be the only whole one: the
// file is not touched until it has been restored or removed. A copy of the content the
// file still has is of no use any more, and would look like the old content of a half
// rewritten file once the file changes: it goes now.
Outcome refuseWithCopy(const QByteArray& path)
{
    for (const SafeRewrite::Leftover& leftover : SafeRewrite::findLeftovers(path))
        if (leftover.kind == SafeRewrite::Leftover::StaleCopy)
            SafeRewrite::remove(leftover);
        else if (leftover.kind == SafeRewrite::Leftover::CompleteCopy)
            return {false, QStringLiteral("Per il file %1 esiste la copia %2 lasciata da un'operazione interrotta: "
                                          "scegliere di nuovo il file per ripristinarla o eliminarla.")
                                   .arg(quoted(path), quoted(leftover.path))
                               + Unchanged};
    return {};
}

Outcome fromResult(const SafeRewrite::Result& result)
{
    return {result.ok, result.message};
}

} // namespace

Selection readSelection(const QByteArray& path)
{
    Selection selection;
    if (path.isEmpty() || path.mid(path.lastIndexOf('/') + 1).startsWith('.'))
        return selection;
    if (!isRegularFile(path))
        return selection;
    selection.present = true;
    selection.header = QByteArray(SelectionHeaderSize, ' ');
    Source source;
    if (source.open(path) != 0)
        return selection;
    QByteArray start(SelectionHeaderSize, Qt::Uninitialized);
    const qsizetype n = readUpTo(source.fd(), start.data(), start.size());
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

Outcome Codifica(const QByteArray& path, QByteArrayView password)
{
    Source source;
    if (const int error = source.open(path))
        return failure(QStringLiteral("Impossibile aprire il file"), path, openReason(error));
    if (Outcome refused = refuseWithCopy(path); !refused.ok)
        return refused;
    const QByteArray header = Marker.toByteArray() + ImprontaPassword(password) + "\r\n";
    const SafeRewrite::Result result = SafeRewrite::rewrite(
        path, source.fd(), [&](int old, qint64 start, const SafeRewrite::Write& write) {
            return cipherRest(old, start, path, password, write, header);
        });
    if (result.ok && result.way == SafeRewrite::Way::Replace)
        source.closeInBackground();
    return fromResult(result);
}

Outcome Decodifica(const QByteArray& path, QByteArrayView password)
{
    Source source;
    if (const int error = source.open(path))
        return failure(QStringLiteral("Impossibile aprire il file"), path, openReason(error));
    QByteArray header(HeaderSize, Qt::Uninitialized);
    const qsizetype n = readUpTo(source.fd(), header.data(), header.size());
    if (n < 0)
        return failure(QStringLiteral("Impossibile leggere il file"), path, reasonFor(errno));
    if (n < HeaderSize)
        return {false, QStringLiteral("Il file %1 è più corto dell'intestazione di un file codificato (%2 byte) "
                                      "e non può essere decodificato.")
                               .arg(quoted(path))
                               .arg(HeaderSize)
                           + Unchanged};
    // The password was checked against the file as it was when chosen; decoding a file
    // that has changed since would strip and scramble content that is not ours.
    if (!isEncoded(header) || !passwordMatches(header.left(SelectionHeaderSize), password))
        return {false, QStringLiteral("Il file %1 è cambiato dopo la selezione e non è più codificato con "
                                      "questa password.")
                               .arg(quoted(path))
                           + Unchanged};
    if (Outcome refused = refuseWithCopy(path); !refused.ok)
        return refused;
    const SafeRewrite::Result result = SafeRewrite::rewrite(
        path, source.fd(), [&](int old, qint64 start, const SafeRewrite::Write& write) {
            return cipherRest(old, start + HeaderSize, path, password, write);
        });
    if (result.ok && result.way == SafeRewrite::Way::Replace)
        source.closeInBackground();
    return fromResult(result);
}

Outcome readWhole(const QByteArray& path, QByteArray& content)
{
    Source source;
    if (const int error = source.open(path))
        return {false, QStringLiteral("Impossibile aprire il file %1: %2.").arg(quoted(path), openReason(error))};
    content = QByteArray(source.size(), Qt::Uninitialized);
    qsizetype total = 0;
    for (;;) {
        if (total == content.size())
            content.resize(total + BlockSize); // the file grew since fstat
        const qsizetype n = readUpTo(source.fd(), content.data() + total, content.size() - total);
        if (n < 0) {
            content.clear();
            return {false, QStringLiteral("Impossibile leggere il file %1: %2.").arg(quoted(path), reasonFor(errno))};
        }
        total += n;
        if (total < content.size())
            break;
    }
    content.truncate(total);
    return {};
}

} // namespace EncodedFile
