#include "addressbook/VCardLineReader.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace {

constexpr qint64 ChunkSize = 64 * 1024;

bool isQuotedPrintableHeader(const QByteArray& line)
{
    const qsizetype colon = line.indexOf(':');
    return colon > 0 && QByteArrayView(line).first(colon).toByteArray().toUpper().contains("QUOTED-PRINTABLE");
}

} // namespace

VCardLineReader::VCardLineReader(QIODevice* in)
    : m_in(in)
{
}

bool VCardLineReader::fillChunk()
{
    if (m_eof)
        return false;
    if (m_chunkPos > 0) {
        m_chunk.remove(0, m_chunkPos);
        m_chunkPos = 0;
    }
    QByteArray raw(ChunkSize, Qt::Uninitialized);
    const qint64 n = m_in->read(raw.data(), raw.size());
    if (n < 0) {
        m_error = Error::ReadError;
        m_eof = true;
        return false;
    }
    if (n == 0) {
        m_eof = true;
        return false;
    }
    m_bytesRead += n;
    raw.truncate(n);
    if (m_utf16.isValid())
        m_chunk += QString(m_utf16(raw)).toUtf8();
    else
        m_chunk += raw;
    return true;
}

// Reads the next physical line into m_next, without its line end; a line longer than MaxLine
// keeps its first MaxLine bytes and is marked overlong.
bool VCardLineReader::readPhysical()
{
    m_next.clear();
    m_nextOverlong = false;
    bool any = false;
    for (;;) {
        if (m_chunkPos >= m_chunk.size() && !fillChunk())
            break;
        any = true;
        const char* start = m_chunk.constData() + m_chunkPos;
        const qsizetype avail = m_chunk.size() - m_chunkPos;
        const char* nl = static_cast<const char*>(std::memchr(start, '\n', size_t(avail)));
        const qsizetype take = nl ? nl - start : avail;
        const qsizetype room = MaxLine - m_next.size();
        if (take > room)
            m_nextOverlong = true;
        m_next.append(start, std::min(take, std::max<qsizetype>(room, 0)));
        m_chunkPos += take;
        if (nl) {
            ++m_chunkPos;
            break;
        }
    }
    if (m_error != Error::None)
        return false;
    if (m_next.endsWith('\r'))
        m_next.chop(1);
    m_haveNext = any;
    return any;
}

bool VCardLineReader::next(Line& line)
{
    if (!m_haveNext && !readPhysical())
        return false;
    line.text = m_next;
    line.overlong = m_nextOverlong;
    m_haveNext = false;
    const bool qp = isQuotedPrintableHeader(line.text);

    auto append = [&](QByteArrayView more) {
        if (line.text.size() + more.size() > MaxLine)
            line.overlong = true;
        else
            line.text.append(more);
    };
    while (readPhysical()) {
        if (qp && line.text.endsWith('=')) {
            // quoted-printable soft line break: the value goes on in the next line
            line.text.chop(1);
            append(m_next);
        } else if (!m_next.isEmpty() && (m_next[0] == ' ' || m_next[0] == '\t')) {
            // folded line; vCard 2.1 folds at blanks that belong to the value
            append(QByteArrayView(m_next).sliced(m_version21 ? 0 : 1));
        } else {
            break;
        }
        line.overlong = line.overlong || m_nextOverlong;
        m_haveNext = false;
    }
    return m_error == Error::None;
}

bool VCardLineReader::open()
{
    fillChunk();
    if (m_error != Error::None)
        return false;
    // A byte order mark: UTF-8 is skipped, UTF-16 is read through a decoder.
    if (m_chunk.startsWith("\xEF\xBB\xBF")) {
        m_chunkPos = 3;
    } else if (m_chunk.startsWith("\xFF\xFE") || m_chunk.startsWith("\xFE\xFF")) {
        m_utf16 = QStringDecoder(m_chunk.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        const QByteArray raw = m_chunk.mid(2);
        m_chunk = QString(m_utf16(raw)).toUtf8();
    }
    // A text file has no NUL bytes; a binary file is not read any further.
    if (m_chunk.indexOf('\0', m_chunkPos) >= 0) {
        m_error = Error::Binary;
        return false;
    }
    return true;
}
