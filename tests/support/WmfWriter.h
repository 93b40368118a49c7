/*
 * Builds a Windows metafile in memory: each drawing or object call appends one record to
 * m_records, and bytes() later puts the headers in front and the end record behind. Every record
 * is a 32-bit size in 16-bit words, then a 16-bit function number, then its parameters, which
 * record() writes as 16-bit little-endian values. Object calls take the lowest free slot of the
 * object table kept in m_used and select the new object at once, so callers can draw with it
 * straight away and keep its slot for select() and remove(). The file header needs the table's
 * size and the largest record, and raw() and create() keep both up to date as records are added.
 */
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <algorithm>
#include <cstdint>

// Writes small Windows metafiles record by record, for test pictures with known contents.
// Coordinates are logical units; with placeable(), `unitsPerInch` of them make an inch.
class WmfWriter
{
public:
    // A metafile with the placeable header: bounds and units per inch.
    void placeable(QRect bounds, int unitsPerInch)
    {
        // Only stored here; bytes() writes the placeable header, so this may be called at any
        // point before bytes().
        m_placeable = true;
        m_bounds = bounds;
        m_inch = unitsPerInch;
    }

    // Parameters go in the reverse of the call's order, y before x, as in the other point records
    // below.
    void windowOrg(int x, int y) { record(0x020B, {y, x}); }
    void windowExt(int w, int h) { record(0x020C, {h, w}); }
    void mapMode(int mode) { record(0x0103, {mode}); }
    void transparentText() { record(0x0102, {1}); }

    // Creates a solid pen and selects it; returns the object's index.
    int pen(QColor colour, int width)
    {
        QByteArray p;
        u16(p, 0); // solid
        u16(p, width);
        u16(p, 0);
        rgb(p, colour);
        return create(0x02FA, p);
    }
    int nullPen()
    {
        QByteArray p;
        u16(p, 5); // PS_NULL
        u16(p, 0);
        u16(p, 0);
        rgb(p, Qt::black);
        return create(0x02FA, p);
    }
    int brush(QColor colour)
    {
        QByteArray p;
        u16(p, 0); // BS_SOLID
        rgb(p, colour);
        u16(p, 0);
        return create(0x02FC, p);
    }
    int font(int height, const QByteArray& face)
    {
        QByteArray p;
        // The height is stored negated, so 200 goes in as the 16-bit pattern of -200.
        u16(p, quint16(qint16(-height)));
        u16(p, 0);
        u16(p, 0);
        u16(p, 0);
        u16(p, 700);       // bold: thick strokes are easy to find
        p.append(8, '\0'); // italic .. pitch and family
        // At most 31 bytes of face name plus a terminating zero, padded to an even length because
        // raw() counts parameters in whole words; "Helvetica" gives 10 bytes and needs no padding.
        QByteArray name = face.left(31);
        name.append('\0');
        if (name.size() % 2)
            name.append('\0');
        p.append(name);
        return create(0x02FB, p);
    }
    void select(int object) { record(0x012D, {object}); }
    void remove(int object)
    {
        record(0x01F0, {object});
        // The slot becomes free for the next create(), but the table size written by bytes() never
        // shrinks.
        m_used[object] = false;
    }

    void moveTo(int x, int y) { record(0x0214, {y, x}); }
    void lineTo(int x, int y) { record(0x0213, {y, x}); }
    // QRect's right() and bottom() are the last pixel inside it, so one is added: QRect(0, 0,
    // 1440, 1080) is written with edges 1440 and 1080.
    void rectangle(QRect r) { record(0x041B, {r.bottom() + 1, r.right() + 1, r.top(), r.left()}); }
    void ellipse(QRect r) { record(0x0418, {r.bottom() + 1, r.right() + 1, r.top(), r.left()}); }
    void polygon(const QList<QPoint>& points)
    {
        QList<int> p{int(points.size())};
        for (const QPoint& pt : points)
            p << pt.x() << pt.y();
        record(0x0324, p);
    }
    void textColour(QColor colour)
    {
        QByteArray p;
        rgb(p, colour);
        raw(0x0209, p);
    }
    void text(int x, int y, const QByteArray& s)
    {
        QByteArray p;
        // Length first, then the bytes padded to an even count, then y and x.
        u16(p, quint16(s.size()));
        p.append(s);
        if (s.size() % 2)
            p.append('\0');
        u16(p, y);
        u16(p, x);
        raw(0x0521, p);
    }
    // A 24-bit bitmap drawn stretched into `target`.
    void bitmap(const QImage& image, QRect target)
    {
        const QImage img = image.convertToFormat(QImage::Format_RGB888);
        // Each row is padded to a multiple of four bytes: 8 pixels take 24 bytes, while 5 pixels
        // take 15, which rounds up to 16.
        const int stride = (img.width() * 3 + 3) & ~3;
        QByteArray p;
        u32(p, 0x00CC0020); // SRCCOPY
        u16(p, 0);          // colours are RGB values
        // Source extent and origin (the whole image at 0, 0), then the target's height, width, top
        // and left, each last field first.
        u16(p, img.height());
        u16(p, img.width());
        u16(p, 0);
        u16(p, 0);
        u16(p, target.height());
        u16(p, target.width());
        u16(p, target.top());
        u16(p, target.left());
        u32(p, 40);
        u32(p, img.width());
        u32(p, img.height());
        u16(p, 1);
        u16(p, 24);
        u32(p, 0);
        u32(p, stride * img.height());
        u32(p, 2835);
        u32(p, 2835);
        u32(p, 0);
        u32(p, 0);
        for (int y = img.height() - 1; y >= 0; --y) { // rows from the bottom up
            const uchar* line = img.constScanLine(y);
            QByteArray row;
            for (int x = 0; x < img.width(); ++x) {
                // RGB888 stores red, green, blue; the rows here take them in the opposite order,
                // blue first.
                row.append(char(line[3 * x + 2]));
                row.append(char(line[3 * x + 1]));
                row.append(char(line[3 * x]));
            }
            row.append(stride - row.size(), '\0');
            p.append(row);
        }
        raw(0x0F43, p); // StretchDIB
    }

    QByteArray bytes() const
    {
        // Works on a copy, so bytes() can be called more than once and more records can still be
        // added afterwards.
        QByteArray records = m_records;
        QByteArray eof;
        // The end record, three words long with function 0; m_maxRecord starts at 3 to cover it.
        u32(eof, 3);
        u16(eof, 0);
        records.append(eof);

        QByteArray out;
        if (m_placeable) {
            QByteArray h;
            u32(h, 0x9AC6CDD7);
            u16(h, 0);
            u16(h, m_bounds.left());
            u16(h, m_bounds.top());
            u16(h, m_bounds.right() + 1);
            u16(h, m_bounds.bottom() + 1);
            u16(h, m_inch);
            u32(h, 0);
            quint16 sum = 0;
            // The checksum XORs the ten 16-bit words written so far, which are all 20 bytes of the
            // placeable header that come before it.
            for (int i = 0; i < 20; i += 2)
                sum ^= quint16(uchar(h[i]) | uchar(h[i + 1]) << 8);
            u16(h, sum);
            out.append(h);
        }
        QByteArray h;
        u16(h, 1);
        u16(h, 9);
        u16(h, 0x0300);
        // File size in words: this 18-byte header plus all records, the end record included.
        u32(h, quint32((18 + records.size()) / 2));
        // Every slot ever used is counted, freed ones too; the scene below reaches 5.
        u16(h, quint16(m_used.size()));
        u32(h, m_maxRecord);
        u16(h, 0);
        out.append(h);
        out.append(records);
        return out;
    }

private:
    static void u16(QByteArray& b, int v)
    {
        b.append(char(v & 0xff));
        b.append(char((v >> 8) & 0xff));
    }
    static void u32(QByteArray& b, quint32 v)
    {
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xff));
    }
    static void rgb(QByteArray& b, QColor c)
    {
        b.append(char(c.red()));
        b.append(char(c.green()));
        b.append(char(c.blue()));
        b.append('\0');
    }

    void raw(int function, const QByteArray& params)
    {
        // Three words for the size and the function, plus the parameters counted in words, so
        // params must have an even size. moveTo's two values make 4 bytes, which gives 5 words.
        const quint32 words = quint32(3 + params.size() / 2);
        u32(m_records, words);
        u16(m_records, function);
        m_records.append(params);
        m_maxRecord = std::max(m_maxRecord, words);
    }
    void record(int function, const QList<int>& params)
    {
        QByteArray p;
        for (int v : params)
            u16(p, v);
        raw(function, p);
    }
    // New objects take the lowest free slot of the object table, then are selected.
    int create(int function, const QByteArray& params)
    {
        // Reuses the lowest freed slot before growing the table; in sceneWmf the blue brush takes
        // slot 2, which the red pen has just freed.
        int slot = int(m_used.indexOf(false));
        if (slot < 0) {
            slot = int(m_used.size());
            m_used.append(true);
        } else {
            m_used[slot] = true;
        }
        raw(function, params);
        select(slot);
        return slot;
    }

    bool m_placeable = false;
    QRect m_bounds;
    int m_inch = 1440;
    QByteArray m_records;
    QList<bool> m_used;
    // Starts at the end record's 3 words, because bytes() appends that record without going
    // through raw().
    quint32 m_maxRecord = 3;
};

// The test metafile: 1 x 0.75 inch, in twips.
//   a red line 60 twips thick along y = 100, from x 100 to 1300
//   a blue square (100..600, 300..700)
//   an ellipse (800..1300, 300..700) filled green, outlined in magenta 45 twips thick
//   black bold text at (100, 800), 200 twips high
//   an 8 x 8 bitmap in quarters (red, green / blue, yellow) stretched over (1000..1400, 800..1000)
inline QByteArray sceneWmf(bool placeable)
{
    WmfWriter w;
    if (placeable)
        w.placeable(QRect(0, 0, 1440, 1080), 1440);
    w.mapMode(8); // anisotropic: the window below maps onto the picture
    w.windowOrg(0, 0);
    w.windowExt(1440, 1080);
    // The null pen is selected from here on, so the white background and the blue square are drawn
    // without an outline.
    const int none = w.nullPen();
    w.brush(Qt::white);
    w.rectangle(QRect(0, 0, 1440, 1080));
    const int red = w.pen(Qt::red, 60);
    w.moveTo(100, 100);
    w.lineTo(1300, 100);
    // Back to the null pen before the red pen is deleted, so the deleted object does not stay
    // selected.
    w.select(none);
    w.remove(red);
    w.brush(QColor(0, 0, 255));
    w.polygon({{100, 300}, {600, 300}, {600, 700}, {100, 700}});
    w.brush(QColor(0, 255, 0));
    const int magenta = w.pen(QColor(255, 0, 255), 45);
    w.ellipse(QRect(800, 300, 500, 400));
    w.select(none);
    w.remove(magenta);
    w.textColour(Qt::black);
    w.transparentText();
    // create() selects the font at once; it takes slot 4, which the magenta pen freed.
    w.font(200, "Helvetica");
    w.text(100, 800, "Ciao");
    QImage bm(8, 8, QImage::Format_RGB32);
    // Top rows are red and green, bottom rows blue and yellow; bitmap() writes the rows bottom up.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            bm.setPixel(x, y,
                        y < 4 ? (x < 4 ? qRgb(255, 0, 0) : qRgb(0, 255, 0))
                              : (x < 4 ? qRgb(0, 0, 255) : qRgb(255, 255, 0)));
    w.bitmap(bm, QRect(1000, 800, 400, 200));
    return w.bytes();
}
