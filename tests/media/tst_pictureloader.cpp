#include "FakeBasics.h"
#include "TestFiles.h"
#include "WmfWriter.h"

#include "media/PictureLoader.h"
#include "platform/linux/HelperMetafileRenderer.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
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
    QByteArray dib = le32(40) + le32(side) + le32(side * 2) + le16(1) + le16(32) + le32(0) + le32(0) + le32(0)
                     + le32(0) + le32(0) + le32(0);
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

QImage testImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 128));
    return image;
}

} // namespace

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
        QTest::newRow("no 32: the first") << iconFile({{16, 0xFF0000}, {48, 0x0000FF}}) << QSize(16, 16)
                                          << QRgb(0xFFFF0000);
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
