#include "ExactNames.h"
#include "FakeBasics.h"
#include "TestFiles.h"
#include "WmfWriter.h"

#include "media/PictureLoader.h"
#include "platform/PixelMemory.h"
#include "platform/linux/HelperMetafileRenderer.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

QByteArray le16(int v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(quint16(v), b.data());
    return b;
}
QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// One 32-bit image of an icon file, filled with one colour.
QByteArray iconImage(int side, QRgb colour)
{
    QByteArray dib = le32(40) + le32(side) + le32(side * 2) + le16(1) + le16(32) + le32(0) + le32(0) + le32(0) + le32(0)
                     + le32(0) + le32(0);
    for (int i = 0; i < side * side; ++i)
        dib += le32(colour | 0xFF000000u);
    const int maskStride = ((side + 31) / 32) * 4;
    dib += QByteArray(maskStride * side, '\0');
    return dib;
}

// An icon file holding one image per entry, in that order.
QByteArray iconFile(const QList<QPair<int, QRgb>>& images)
{
    QByteArray head = le16(0) + le16(1) + le16(int(images.size()));
    QByteArray bodies;
    int offset = 6 + 16 * int(images.size());
    for (const auto& [side, colour] : images) {
        const QByteArray dib = iconImage(side, colour);
        head += QByteArray(1, char(side & 0xFF)) + QByteArray(1, char(side & 0xFF)) + QByteArray(2, '\0') + le16(1)
                + le16(32) + le32(quint32(dib.size())) + le32(quint32(offset + bodies.size()));
        bodies += dib;
    }
    return head + bodies;
}

QByteArray bitmapFile(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// The bitmap variants the format allows, written byte by byte from a picture of at most four
// colours (two for one bit per pixel), so that each row can be checked against it.
struct BmpVariant
{
    int bits = 24;
    int compression = 0; // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
    int header = 40;     // 12 (core), 40, 108 (V4), 124 (V5)
    bool topDown = false;
    bool rgb565 = false; // 16 bits with bit fields: 5-6-5 instead of 5-5-5
};

const QList<QRgb> kColours{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};

// A 7 x 5 picture (odd width: every row needs padding) whose colour index follows x and y.
int colourIndex(int x, int y, int colours)
{
    return (x / 2 + y) % colours;
}

QByteArray bmpFile(const BmpVariant& v, int width = 7, int height = 5)
{
    const int colours = v.bits == 1 ? 2 : 4;
    const bool indexed = v.bits <= 8;
    QByteArray pixels;
    const auto pad = [](QByteArray& b) {
        while (b.size() % 4)
            b.append('\0');
    };
    // Rows in file order: from the bottom up, unless stored top-down.
    for (int i = 0; i < height; ++i) {
        const int y = v.topDown ? i : height - 1 - i;
        QByteArray row;
        if (v.compression == 1) { // RLE8: three pixels in absolute mode, then runs of one colour
            row.append('\0').append(char(3));
            for (int x = 0; x < 3; ++x)
                row.append(char(colourIndex(x, y, colours)));
            row.append('\0'); // absolute runs end on a word boundary
            for (int x = 3; x < width;) {
                int n = 1;
                while (x + n < width && colourIndex(x + n, y, colours) == colourIndex(x, y, colours))
                    ++n;
                row.append(char(n)).append(char(colourIndex(x, y, colours)));
                x += n;
            }
            row.append('\0').append('\0'); // end of line
            pixels += row;
            continue;
        }
        if (v.compression == 2) { // RLE4: four pixels in absolute mode, then runs of one colour
            row.append('\0').append(char(4));
            row.append(char(colourIndex(0, y, colours) << 4 | colourIndex(1, y, colours)));
            row.append(char(colourIndex(2, y, colours) << 4 | colourIndex(3, y, colours)));
            for (int x = 4; x < width;) {
                int n = 1;
                while (x + n < width && colourIndex(x + n, y, colours) == colourIndex(x, y, colours))
                    ++n;
                const int c = colourIndex(x, y, colours);
                row.append(char(n)).append(char(c << 4 | c));
                x += n;
            }
            row.append('\0').append('\0');
            pixels += row;
            continue;
        }
        quint32 acc = 0;
        int accBits = 0;
        for (int x = 0; x < width; ++x) {
            const int index = colourIndex(x, y, colours);
            const QRgb c = kColours[index];
            if (indexed) {
                acc = acc << v.bits | quint32(index);
                accBits += v.bits;
                if (accBits == 8) {
                    row.append(char(acc));
                    acc = 0;
                    accBits = 0;
                }
            } else if (v.bits == 16) {
                const quint16 value = v.rgb565 ? quint16((qRed(c) >> 3) << 11 | (qGreen(c) >> 2) << 5 | qBlue(c) >> 3)
                                               : quint16((qRed(c) >> 3) << 10 | (qGreen(c) >> 3) << 5 | qBlue(c) >> 3);
                row += le16(value);
            } else {
                row.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
                if (v.bits == 32)
                    row.append(char(0xFF));
            }
        }
        if (accBits)
            row.append(char(acc << (8 - accBits)));
        pad(row);
        pixels += row;
    }
    if (v.compression == 1 || v.compression == 2)
        pixels.append('\0').append(char(1)); // end of bitmap

    QByteArray masks;
    if (v.compression == 3) {
        if (v.bits == 16 && v.rgb565)
            masks = le32(0xF800) + le32(0x07E0) + le32(0x001F);
        else if (v.bits == 16)
            masks = le32(0x7C00) + le32(0x03E0) + le32(0x001F);
        else
            masks = le32(0x00FF0000) + le32(0x0000FF00) + le32(0x000000FF);
    }
    QByteArray palette;
    // The core header has no count of colours: its palette holds one for every index.
    const int entries = indexed ? (v.header == 12 ? 1 << v.bits : colours) : 0;
    for (int i = 0; i < entries; ++i) {
        const QRgb c = i < colours ? kColours[i] : qRgb(0, 0, 0);
        palette.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
        if (v.header != 12)
            palette.append('\0');
    }
    QByteArray info;
    if (v.header == 12) {
        info = le32(12) + le16(width) + le16(height) + le16(1) + le16(v.bits);
    } else {
        info = le32(quint32(v.header)) + le32(quint32(width)) + le32(quint32(v.topDown ? -height : height)) + le16(1)
               + le16(v.bits) + le32(quint32(v.compression)) + le32(quint32(pixels.size())) + le32(2835) + le32(2835)
               + le32(indexed ? quint32(colours) : 0) + le32(0);
        if (v.header > 40) {
            // V4 and V5 keep the masks (red, green, blue, alpha) in the header itself.
            QByteArray extra = masks.isEmpty() ? QByteArray(16, '\0') : masks + le32(0);
            extra += le32(0x73524742); // sRGB
            extra.append(v.header - 40 - extra.size(), '\0');
            info += extra;
            masks.clear();
        }
    }
    const quint32 offset = quint32(14 + info.size() + masks.size() + palette.size());
    return "BM" + le32(offset + quint32(pixels.size())) + le32(0) + le32(offset) + info + masks + palette + pixels;
}

QImage testImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 128));
    return image;
}

} // namespace

Q_DECLARE_METATYPE(BmpVariant)

// Pictures of the three kinds the viewer shows, read for real: bitmaps and icons by the
// image readers, metafiles by the helper program.
class TestPictureLoader : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    FakeScreen m_screen; // 15 twips per pixel
    HelperMetafileRenderer m_helper{QStringLiteral(PV_WMF_HELPER)};

    QString write(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir.filePath(name);
        return writeFile(path, content) ? path : QString();
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void cleanupTestCase() { ExactNames::removeNamesNotText(QFile::encodeName(m_dir.path())); }

    void bitmapAtItsOwnSize()
    {
        const QImage image = testImage(40, 30);
        PictureLoader loader(&m_helper, &m_screen);
        const auto picture = loader.load(write("foto.bmp", bitmapFile(image)));
        QVERIFY(picture);
        QCOMPARE(picture->image.size(), QSize(40, 30));
        QCOMPARE(picture->sizeTwips, QSizeF(600, 450));
        QCOMPARE(picture->image.pixel(39, 29), image.pixel(39, 29));
        QCOMPARE(picture->image.pixel(3, 17), image.pixel(3, 17));
    }

    // A file's kind is read from its contents, whatever its name says.
    void contentDecidesTheKind()
    {
        PictureLoader loader(&m_helper, &m_screen);
        QVERIFY(loader.load(write("realbitmap.wmf", bitmapFile(testImage(8, 8)))));
        const auto wmf = loader.load(write("realmetafile.bmp", sceneWmf(true)));
        QVERIFY(wmf);
        QCOMPARE(wmf->sizeTwips, QSizeF(1440, 1080));
        // Only bitmaps, icons and metafiles: a PNG named .bmp is not shown.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        testImage(8, 8).save(&buffer, "PNG");
        QVERIFY(!loader.load(write("png.bmp", png)));
    }

    void iconShowsThe32x32Image_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("16, 32, 48") << iconFile({{16, 0xFF0000}, {32, 0x00FF00}, {48, 0x0000FF}}) << QSize(32, 32)
                                    << QRgb(0xFF00FF00);
        QTest::newRow("48 then 32") << iconFile({{48, 0x0000FF}, {32, 0x00FF00}}) << QSize(32, 32) << QRgb(0xFF00FF00);
        QTest::newRow("no 32: the first")
            << iconFile({{16, 0xFF0000}, {48, 0x0000FF}}) << QSize(16, 16) << QRgb(0xFFFF0000);
    }
    void iconShowsThe32x32Image()
    {
        QFETCH(QByteArray, file);
        QFETCH(QSize, size);
        QFETCH(QRgb, colour);
        PictureLoader loader(&m_helper, &m_screen);
        const auto picture = loader.load(write("icona.ico", file));
        QVERIFY(picture);
        QCOMPARE(picture->image.size(), size);
        QCOMPARE(picture->sizeTwips, QSizeF(size.width() * 15, size.height() * 15));
        QCOMPARE(picture->image.pixel(size.width() / 2, size.height() / 2), colour);
    }

    // Damaged, cut, empty and huge pictures of each kind are simply not loaded.
    void unreadablePictures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        const QByteArray bmp = bitmapFile(testImage(64, 48));
        const QByteArray ico = iconFile({{32, 0x00FF00}});
        const QByteArray wmf = sceneWmf(true);
        QTest::newRow("missing") << "missing.bmp" << QByteArray();
        for (const auto& [kind, good] : {std::pair{"bmp", bmp}, std::pair{"ico", ico}, std::pair{"wmf", wmf}}) {
            const QString file = QStringLiteral("bad.") + kind;
            QTest::addRow("%s empty", kind) << file << QByteArray("");
            QTest::addRow("%s cut in the header", kind) << file << good.left(20);
            QTest::addRow("%s cut in half", kind) << file << good.left(good.size() / 2);
            QTest::addRow("%s header then noise", kind) << file << good.left(8) + QByteArray(4000, '\x5A');
        }
        // Headers that claim enormous pictures.
        QByteArray hugeBmp = bmp;
        qToLittleEndian(quint32(60000), hugeBmp.data() + 18);
        qToLittleEndian(quint32(60000), hugeBmp.data() + 22);
        QTest::newRow("bmp 60000 x 60000") << "huge.bmp" << hugeBmp;
        WmfWriter big;
        big.placeable(QRect(0, 0, 32000, 32000), 16); // 2000 inches square
        big.brush(Qt::red);
        big.rectangle(QRect(0, 0, 32000, 32000));
        QTest::newRow("wmf 2000 inches") << "huge.wmf" << big.bytes();
        WmfWriter empty;
        empty.placeable(QRect(0, 0, 0, 0), 1440);
        QTest::newRow("wmf of no size") << "nosize.wmf" << empty.bytes();
    }
    void unreadablePictures()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        const QString path = content.isNull() ? m_dir.filePath(name) : write(name, content);
        PictureLoader loader(&m_helper, &m_screen);
        QVERIFY(!loader.load(path));
    }

    // Every kind of bitmap the format allows is shown, pixel for pixel.
    void bitmapVariants_data()
    {
        QTest::addColumn<BmpVariant>("variant");
        QTest::addColumn<int>("tolerance"); // 5 bits a channel hold the colour only so closely
        QTest::newRow("1 bit") << BmpVariant{1} << 0;
        QTest::newRow("4 bits") << BmpVariant{4} << 0;
        QTest::newRow("8 bits") << BmpVariant{8} << 0;
        QTest::newRow("4 bits, RLE4") << BmpVariant{4, 2} << 0;
        QTest::newRow("8 bits, RLE8") << BmpVariant{8, 1} << 0;
        QTest::newRow("16 bits, 5-5-5") << BmpVariant{16} << 8;
        QTest::newRow("16 bits, bit fields 5-6-5") << BmpVariant{16, 3, 40, false, true} << 8;
        QTest::newRow("24 bits") << BmpVariant{24} << 0;
        QTest::newRow("32 bits") << BmpVariant{32} << 0;
        QTest::newRow("32 bits, bit fields") << BmpVariant{32, 3} << 0;
        QTest::newRow("core header, 8 bits") << BmpVariant{8, 0, 12} << 0;
        QTest::newRow("core header, 24 bits") << BmpVariant{24, 0, 12} << 0;
        QTest::newRow("V4 header, 16 bits, bit fields") << BmpVariant{16, 3, 108, false, true} << 8;
        QTest::newRow("V4 header, 24 bits") << BmpVariant{24, 0, 108} << 0;
        QTest::newRow("V5 header, 32 bits, bit fields") << BmpVariant{32, 3, 124} << 0;
        QTest::newRow("V5 header, 8 bits") << BmpVariant{8, 0, 124} << 0;
        QTest::newRow("top-down, 1 bit") << BmpVariant{1, 0, 40, true} << 0;
        QTest::newRow("top-down, 8 bits") << BmpVariant{8, 0, 40, true} << 0;
        QTest::newRow("top-down, 16 bits, bit fields") << BmpVariant{16, 3, 40, true, true} << 8;
        QTest::newRow("top-down, 24 bits") << BmpVariant{24, 0, 40, true} << 0;
        QTest::newRow("top-down, V5 header, 32 bits") << BmpVariant{32, 3, 124, true} << 0;
    }
    void bitmapVariants()
    {
        QFETCH(BmpVariant, variant);
        QFETCH(int, tolerance);
        PictureLoader loader(&m_helper, &m_screen);
        const auto picture = loader.load(write("variante.bmp", bmpFile(variant)));
        QVERIFY(picture);
        QCOMPARE(picture->image.size(), QSize(7, 5));
        QCOMPARE(picture->sizeTwips, QSizeF(7 * 15, 5 * 15));
        const int colours = variant.bits == 1 ? 2 : 4;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                const QRgb got = picture->image.pixel(x, y);
                const QRgb want = kColours[colourIndex(x, y, colours)];
                const bool same = qAlpha(got) == 255 && qAbs(qRed(got) - qRed(want)) <= tolerance
                                  && qAbs(qGreen(got) - qGreen(want)) <= tolerance
                                  && qAbs(qBlue(got) - qBlue(want)) <= tolerance;
                QVERIFY2(same, qPrintable(QStringLiteral("(%1, %2): %3, not %4")
                                              .arg(x)
                                              .arg(y)
                                              .arg(got, 8, 16, QLatin1Char('0'))
                                              .arg(want, 8, 16, QLatin1Char('0'))));
            }
    }

    // A bitmap of several megabytes is read into memory of its own (mapped apart, so on a huge
    // page's boundary), and reads as Qt's reader reads the same bytes; cut, it is refused.
    void largeBitmaps_data()
    {
        QTest::addColumn<BmpVariant>("variant");
        QTest::addColumn<QSize>("size");
        QTest::newRow("24 bits") << BmpVariant{24} << QSize(1101, 1000);
        QTest::newRow("top-down, 24 bits") << BmpVariant{24, 0, 40, true} << QSize(1101, 1000);
        QTest::newRow("32 bits, bit fields") << BmpVariant{32, 3} << QSize(1024, 1100);
        QTest::newRow("8 bits") << BmpVariant{8} << QSize(2101, 2000);
    }
    void largeBitmaps()
    {
        QFETCH(BmpVariant, variant);
        QFETCH(QSize, size);
        const QByteArray bytes = bmpFile(variant, size.width(), size.height());
        QImage want;
        QBuffer buffer;
        buffer.setData(bytes);
        QVERIFY(QImageReader(&buffer, "bmp").read(&want));
        QVERIFY(want.sizeInBytes() >= PixelMemory::LargeFrom);
        PictureLoader loader(&m_helper, &m_screen);
        const auto picture = loader.load(write("grande.bmp", bytes));
        QVERIFY(picture);
        QCOMPARE(picture->image.format(), want.format());
        QVERIFY(picture->image == want);
        QCOMPARE(quintptr(picture->image.constBits()) % (2 * 1024 * 1024), quintptr(0));
        QVERIFY(!loader.load(write("tagliata.bmp", bytes.left(bytes.size() - size.width()))));
    }

    // A name that is not valid text still names the file: the bytes are what is opened.
    void nameThatIsNotText()
    {
        const QImage image = testImage(12, 9);
        const QByteArray bmp = ExactNames::join(m_dir.path(), "foto non\xFFutf8.bmp");
        const QByteArray wmf = ExactNames::join(m_dir.path(), "disegno\xFF.wmf");
        QVERIFY(ExactNames::write(bmp, bitmapFile(image)));
        QVERIFY(ExactNames::write(wmf, sceneWmf(true)));
        QVERIFY(!QFile::exists(QFile::decodeName(bmp))); // its text form names nothing
        PictureLoader loader(&m_helper, &m_screen);
        const auto picture = loader.load(bmp);
        QVERIFY(picture);
        QCOMPARE(picture->image.pixel(11, 8), image.pixel(11, 8));
        const auto drawing = loader.load(wmf);
        QVERIFY(drawing);
        QCOMPARE(drawing->sizeTwips, QSizeF(1440, 1080));
    }

    // A metafile larger than the space it is shown in is drawn to fit it, its proportions
    // kept: what it costs follows what is shown, not what its bounds claim.
    void largeMetafileDrawnToFit()
    {
        WmfWriter w;
        w.placeable(QRect(0, 0, 16000, 2600), 96); // 16000 x 2600 pixels on this screen
        w.mapMode(8);
        w.windowOrg(0, 0);
        w.windowExt(16000, 2600);
        w.nullPen();
        w.brush(Qt::red);
        w.rectangle(QRect(0, 0, 8000, 2600));
        w.brush(Qt::blue);
        w.rectangle(QRect(8000, 0, 8000, 2600));
        const QString path = write("grande.wmf", w.bytes());
        PictureLoader loader(&m_helper, &m_screen);
        const auto picture = loader.load(path, QSize(640, 480));
        QVERIFY2(picture, "outcome " + QByteArray::number(int(m_helper.lastOutcome())));
        QCOMPARE(picture->image.size(), QSize(640, 104));
        QCOMPARE(picture->sizeTwips, QSizeF(640 * 15, 104 * 15));
        QCOMPARE(picture->image.pixel(100, 50), qRgb(255, 0, 0));
        QCOMPARE(picture->image.pixel(540, 50), qRgb(0, 0, 255));
        // One that fits is drawn at its own size.
        const auto small = loader.load(write("scena.wmf", sceneWmf(true)), QSize(640, 480));
        QVERIFY(small);
        QCOMPARE(small->image.size(), QSize(96, 72));
    }

    // An icon's own header may claim any size; what is read never goes past the icon
    // directory's limit of 256 x 256.
    void hugeIconHeader()
    {
        QByteArray ico = iconFile({{32, 0x00FF00}});
        qToLittleEndian(quint32(60000), ico.data() + 22 + 4);
        qToLittleEndian(quint32(120000), ico.data() + 22 + 8);
        PictureLoader loader(&m_helper, &m_screen);
        const auto picture = loader.load(write("huge.ico", ico));
        QVERIFY(!picture || (picture->image.width() <= 256 && picture->image.height() <= 256));
    }
};

QTEST_GUILESS_MAIN(TestPictureLoader)
#include "tst_pictureloader.moc"
