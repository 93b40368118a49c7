#include "cipher/ViewedText.h"

#include "platform/RegularFile.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr qint64 Replaced = 5000;            // NULs among these bytes show as byte 1
constexpr qint64 CheckpointStep = 64 * 1024; // bytes between two kept line starts
constexpr qint64 ScanBlock = 64 * 1024;      // bytes read at a time when looking for lines
constexpr qint64 ColumnStep = 64 * 1024;     // columns between two marks of a long line

// Checks UTF-8 in [data, data + size); returns false on an invalid sequence, else the
// count of bytes at the end that start a sequence not yet complete, in `pending`.
bool validUtf8(const unsigned char* data, qsizetype size, qsizetype& pending)
{
    qsizetype i = 0;
    pending = 0;
    while (i < size) {
        // Plain ASCII eight bytes at a time.
        if (i + 8 <= size) {
            quint64 word;
            std::memcpy(&word, data + i, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = data[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length;
        unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF)
            length = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0; // overlong
            else if (c == 0xED)
                high = 0x9F; // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else
            return false;
        for (int k = 1; k < length; ++k) {
            if (i + k >= size) {
                pending = size - i;
                return true;
            }
            const unsigned char b = data[i + k];
            if (k == 1 ? (b < low || b > high) : (b & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

bool continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

int ViewedText::open(const QByteArray& path)
{
    return openRegularFile(path, m_fd, m_size);
}

QByteArray ViewedText::read(qint64 from, qint64 to) const
{
    QByteArray bytes(std::max<qint64>(0, to - from), Qt::Uninitialized);
    // A file cut short since, or failing to read: what is there is shown.
    bytes.truncate(std::max<qsizetype>(0, FileIo::readAt(m_fd.get(), bytes.data(), bytes.size(), from)));
    return bytes;
}

bool ViewedText::indexMore(qint64 budget)
{
    if (m_complete)
        return true;
    const qint64 until = std::min(m_size, m_scanned + std::max<qint64>(budget, 1));
    // Read from the first byte not yet checked as UTF-8 (at most three before).
    const qint64 base = m_utf8 ? m_validated : m_scanned;
    QByteArray bytes = read(base, until);
    qint64 stop = base + bytes.size();
    bool last = stop >= m_size || stop < until;

    // The text ends before the first NUL past the replaced bytes.
    const qint64 nulFrom = std::max(Replaced, m_scanned);
    if (nulFrom < stop) {
        const void* nul = std::memchr(bytes.constData() + (nulFrom - base), 0, size_t(stop - nulFrom));
        if (nul) {
            stop = base + (static_cast<const char*>(nul) - bytes.constData());
            last = true;
        }
    }

    const char* data = bytes.constData() - base; // data[offset] for base <= offset < stop
    for (qint64 at = m_scanned; at < stop;) {
        const void* found = std::memchr(data + at, '\n', size_t(stop - at));
        if (!found)
            break;
        const qint64 newline = static_cast<const char*>(found) - data;
        m_longest = std::max(m_longest, newline - m_currentLineStart);
        m_currentLineStart = newline + 1;
        if (m_currentLineStart - m_lastCheckpoint >= CheckpointStep) {
            m_checkpoints.push_back({m_lines, m_currentLineStart});
            m_lastCheckpoint = m_currentLineStart;
        }
        ++m_lines;
        at = newline + 1;
    }

    if (m_utf8) {
        qsizetype pending = 0;
        if (!validUtf8(reinterpret_cast<const unsigned char*>(data + base), stop - base, pending)
            || (last && pending)) {
            m_utf8 = false;
            m_columnMarks.clear();
        }
        m_validated = stop - pending;
    }
    m_scanned = stop;
    if (last) {
        m_longest = std::max(m_longest, stop - m_currentLineStart);
        m_end = stop;
        m_complete = true;
    }
    return m_complete;
}

qint64 ViewedText::longestLine() const
{
    return std::max(m_longest, end() - m_currentLineStart);
}

qint64 ViewedText::lineStart(qint64 line)
{
    line = std::clamp<qint64>(line, 0, m_lines - 1);
    auto next = std::upper_bound(m_checkpoints.begin(), m_checkpoints.end(), line,
                                 [](qint64 l, const Checkpoint& c) { return l < c.line; });
    const Checkpoint& from = *std::prev(next);
    qint64 current = from.line, offset = from.offset;
    // Lines are mostly asked for in order: go on from the last one when it is nearer.
    if (m_lastLine.line <= line && m_lastLine.line > current) {
        current = m_lastLine.line;
        offset = m_lastLine.offset;
    }
    const qint64 limit = next != m_checkpoints.end() ? next->offset : end();
    // The lines between two kept starts lie within one step of the first of them.
    while (current < line && offset < limit) {
        const qint64 blockEnd = std::min(limit, offset + ScanBlock);
        const QByteArray block = read(offset, blockEnd);
        if (block.isEmpty())
            break;
        qint64 at = 0;
        while (current < line) {
            const void* found = std::memchr(block.constData() + at, '\n', size_t(block.size() - at));
            if (!found)
                break;
            at = static_cast<const char*>(found) - block.constData() + 1;
            ++current;
        }
        offset += current < line ? block.size() : at;
    }
    if (current == line)
        m_lastLine = {line, offset};
    return std::min(offset, end());
}

qint64 ViewedText::offsetOfColumn(qint64 line, qint64 column)
{
    const qint64 start = lineStart(line);
    const qint64 stop = end();
    qint64 offset = start, col = 0;
    if (!m_utf8) {
        offset = std::min(stop, start + column);
        col = column;
    }
    // A long line keeps a mark every ColumnStep columns, so that going far right does
    // not read it from its start each time.
    ColumnMarks* marks = nullptr;
    if (m_utf8 && column >= ColumnStep) {
        marks = &m_columnMarks[start];
        if (marks->offsets.empty())
            marks->offsets.push_back(start);
        const qint64 known = std::min<qint64>(column / ColumnStep, qint64(marks->offsets.size()) - 1);
        offset = marks->offsets[size_t(known)];
        col = known * ColumnStep;
    }
    // Walk forward until the column, the line feed or the text's end; most lines are
    // short, so the first read is small.
    for (qint64 step = 4096; offset < stop; step = std::min(ScanBlock, step * 4)) {
        const QByteArray block = read(offset, std::min(stop, offset + step));
        if (block.isEmpty())
            break;
        qsizetype i = 0;
        bool done = false;
        for (; i < block.size(); ++i) {
            const char c = block[i];
            if (c == '\n' || (!m_utf8 && col >= column)) {
                done = true;
                break;
            }
            if (m_utf8 && !continuation(c)) {
                if (col == column) {
                    done = true;
                    break;
                }
                if (marks && col % ColumnStep == 0 && col / ColumnStep == qint64(marks->offsets.size()))
                    marks->offsets.push_back(offset + i);
                ++col;
            }
        }
        offset += i;
        if (done || !m_utf8)
            break;
    }
    if (m_columnMarks.size() > 16)
        m_columnMarks.clear(); // a handful of long lines in sight at once
    // A line feed may sit before the column in the one-byte-per-character case too.
    if (!m_utf8 && offset > start) {
        const QByteArray bytes = read(start, offset);
        const qsizetype newline = bytes.indexOf('\n');
        if (newline >= 0)
            offset = start + newline;
    }
    return offset;
}

QString ViewedText::text(qint64 from, qint64 to) const
{
    from = std::clamp<qint64>(from, 0, end());
    to = std::clamp<qint64>(to, from, end());
    QByteArray bytes = read(from, to);
    for (qint64 i = 0; i < bytes.size() && from + i < Replaced; ++i)
        if (bytes[i] == '\0')
            bytes[i] = '\1';
    return m_utf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

QString ViewedText::lineSlice(qint64 line, qint64 first, qint64 columns, qint64* from, qint64* to)
{
    const qint64 begin = offsetOfColumn(line, first);
    // Enough bytes for the columns in any encoding, then cut at the line feed.
    QByteArray bytes = read(begin, std::min(end(), begin + columns * (m_utf8 ? 4 : 1)));
    qsizetype stop = bytes.indexOf('\n');
    if (stop < 0)
        stop = bytes.size();
    if (m_utf8) {
        qsizetype i = 0;
        for (qint64 col = 0; i < stop; ++i)
            if (!continuation(bytes[i]) && col++ == columns)
                break;
        stop = i;
    }
    // A carriage return that ends the line is not shown.
    if (stop > 0 && bytes[stop - 1] == '\r' && (stop < bytes.size() ? bytes[stop] == '\n' : begin + stop == end()))
        --stop;
    bytes.truncate(stop);
    if (from)
        *from = begin;
    if (to)
        *to = begin + stop;
    return text(begin, begin + stop);
}
