#include "FakeBasics.h"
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

// The test metafile: 1 x 0.75 inch, in twips.
//   a red line 60 twips thick along y = 100, from x 100 to 1300
//   a blue square (100..600, 300..700)
//   an ellipse (800..1300, 300..700) outlined in magenta 45 twips thick
//   black bold text at (100, 800), 200 twips high
//   an 8 x 8 bitmap in quarters (red, green / blue, yellow) stretched over (1000..1400, 800..1000)
QByteArray sceneWmf(bool placeable)
{
    WmfWriter w;
    if (placeable)
        w.placeable(QRect(0, 0, 1440, 1080), 1440);
    w.mapMode(8); // anisotropic: the window below maps onto the picture
    w.windowOrg(0, 0);
    w.windowExt(1440, 1080);
    const int none = w.nullPen();
    w.brush(Qt::white);
    w.rectangle(QRect(0, 0, 1440, 1080));
    const int red = w.pen(Qt::red, 60);
    w.moveTo(100, 100);
    w.lineTo(1300, 100);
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
    w.font(200, "Helvetica");
    w.text(100, 800, "Ciao");
    QImage bm(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            bm.setPixel(x, y, y < 4 ? (x < 4 ? qRgb(255, 0, 0) : qRgb(0, 255, 0)) : (x < 4 ? qRgb(0, 0, 255) : qRgb(255, 255, 0)));
    w.bitmap(bm, QRect(1000, 800, 400, 200));
    return w.bytes();
}

bool close(QRgb a, QRgb b, int tolerance = 40)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
           && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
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
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
            return {};
        return path;
    }
    QString script(const QString& name, const QByteArray& body)
    {
        const QString path = write(name, "#!/bin/sh\n" + body + "\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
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

    // The metafile is drawn by the helper at the screen's resolution; its size comes from its
    // own bounds and units.
    void metafileDrawnByItsRecords_data()
    {
        QTest::addColumn<bool>("placeable");
        QTest::newRow("placeable") << true;
        QTest::newRow("plain") << false;
    }
    void metafileDrawnByItsRecords()
    {
        QFETCH(bool, placeable);
        PictureLoader loader(&m_helper, &m_screen);
        const auto picture = loader.load(write("scena.wmf", sceneWmf(placeable)));
        QVERIFY2(picture, "outcome " + QByteArray::number(int(m_helper.lastOutcome())));
        const QImage& img = picture->image;
        if (placeable) {
            QCOMPARE(picture->sizeTwips, QSizeF(1440, 1080));
            QCOMPARE(img.size(), QSize(96, 72));
        } else {
            // Without a placeable header the metafile has no units of its own: the library's
            // estimate gives the size, and the drawing fills it.
            QVERIFY(img.width() >= 32 && img.height() >= 32);
            QVERIFY(picture->sizeTwips.width() > 0 && picture->sizeTwips.height() > 0);
        }
        // A point of the scene, given in twips, in the image's pixels.
        const auto at = [&](int x, int y) { return img.pixel(x * img.width() / 1440, y * img.height() / 1080); };
        // A thin stroke: the colour within a pixel or two of the point.
        const auto strokeAt = [&](int x, int y, QRgb colour) {
            const int px = x * img.width() / 1440, py = y * img.height() / 1080;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    if (img.valid(px + dx, py + dy) && close(img.pixel(px + dx, py + dy), colour))
                        return true;
            return false;
        };
        QVERIFY(close(at(700, 100), qRgb(255, 0, 0)));   // the thick line
        QVERIFY(close(at(700, 200), qRgb(255, 255, 255))); // below it
        QVERIFY(close(at(350, 500), qRgb(0, 0, 255)));   // the square
        for (const QPoint& p : {QPoint(800, 500), QPoint(1300, 500), QPoint(1050, 300), QPoint(1050, 700)})
            QVERIFY2(strokeAt(p.x(), p.y(), qRgb(255, 0, 255)), "ellipse at " + QByteArray::number(p.x()));
        QVERIFY(close(at(830, 320), qRgb(255, 255, 255))); // outside the ellipse, inside its box
        QVERIFY(close(at(1100, 850), qRgb(255, 0, 0)));  // the bitmap's quarters
        QVERIFY(close(at(1300, 850), qRgb(0, 255, 0)));
        QVERIFY(close(at(1100, 950), qRgb(0, 0, 255)));
        QVERIFY(close(at(1300, 950), qRgb(255, 255, 0)));
        // The text leaves dark pixels where it is written, and only there.
        int dark = 0, strayDark = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb p = img.pixel(x, y);
                if (qRed(p) < 80 && qGreen(p) < 80 && qBlue(p) < 80) {
                    const int tx = x * 1440 / img.width(), ty = y * 1080 / img.height();
                    if (tx >= 80 && tx < 900 && ty >= 760 && ty < 1080)
                        ++dark;
                    else
                        ++strayDark;
                }
            }
        QVERIFY2(dark >= 10, qPrintable(QString::number(dark)));
        QCOMPARE(strayDark, 0);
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

    // Whatever the helper does, the program gets a picture or nothing, in bounded time.
    void misbehavingHelper_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("outcome");
        using O = HelperMetafileRenderer::Outcome;
        QTest::newRow("crashes") << QByteArray("kill -SEGV $$") << int(O::Crashed);
        QTest::newRow("hangs") << QByteArray("exec sleep 60") << int(O::TimedOut);
        QTest::newRow("says no") << QByteArray("exit 3") << int(O::Refused);
        QTest::newRow("garbage") << QByteArray("echo 'no picture here'") << int(O::Malformed);
        QTest::newRow("floods") << QByteArray("exec cat /dev/zero") << int(O::Malformed);
        QTest::newRow("claims a huge picture")
            << QByteArray("printf 'PVWMF1\\n\\000\\377\\377\\000\\000\\377\\377\\000\\000'") << int(O::Malformed);
        QTest::newRow("short pixels")
            << QByteArray("printf 'PVWMF1\\n\\000\\002\\000\\000\\000\\002\\000\\000\\000"
                          "\\036\\000\\000\\000\\036\\000\\000\\000abcd'")
            << int(O::Malformed);
    }
    void misbehavingHelper()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, outcome);
        const QString fake = script(QStringLiteral("helper-%1.sh").arg(QTest::currentDataTag()).replace(' ', '_'), body);
        HelperMetafileRenderer renderer(fake, 1500);
        const QString wmf = write("any.wmf", sceneWmf(true));
        QVERIFY(!renderer.render(wmf, 96, 96));
        QCOMPARE(int(renderer.lastOutcome()), outcome);
    }

    void helperThatIsMissing()
    {
        HelperMetafileRenderer renderer(m_dir.filePath("no-such-helper"));
        QVERIFY(!renderer.render(write("any.wmf", sceneWmf(true)), 96, 96));
        QCOMPARE(renderer.lastOutcome(), HelperMetafileRenderer::Outcome::NotStarted);
    }

    // The helper runs with limits on memory, processor time and files written.
    void helperRunsUnderLimits()
    {
        // It cannot write a file, so it names a folder after what it sees.
        const QString fake = script("limits.sh", "mkdir \"$1.v$(ulimit -v).t$(ulimit -t).f$(ulimit -f).c$(ulimit -c)\"");
        HelperMetafileRenderer renderer(fake);
        const QString wmf = write("limits.wmf", sceneWmf(true));
        QVERIFY(!renderer.render(wmf, 96, 96));
        QVERIFY2(QFileInfo(wmf + ".v786432.t4.f0.c0").isDir(),
                 qPrintable(QDir(m_dir.path()).entryList({"limits.wmf.*"}).join(' ')));
    }

    // Mutated metafiles through the real helper: each one gives a picture or nothing, and
    // the test process, which plays the program's part, goes on. The counts are printed.
    void fuzzedMetafiles()
    {
        const QList<QByteArray> seeds{sceneWmf(true), sceneWmf(false)};
        QRandomGenerator rng(1234);
        // A short run by default; PV_FUZZ_INPUTS asks for a longer one.
        const int Inputs = qEnvironmentVariableIntValue("PV_FUZZ_INPUTS") > 0 ? qEnvironmentVariableIntValue("PV_FUZZ_INPUTS")
                                                                                : 120;
        QMap<HelperMetafileRenderer::Outcome, int> outcomes;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < Inputs; ++i) {
            QByteArray data = seeds[i % seeds.size()];
            switch (rng.bounded(4)) {
            case 0: // flip a few bytes
                for (int n = int(rng.bounded(1, 9)); n > 0; --n)
                    data[int(rng.bounded(qint64(data.size())))] = char(rng.bounded(256));
                break;
            case 1: // cut it short
                data.truncate(int(rng.bounded(qint64(data.size()))));
                break;
            case 2: // a record's size or function made extreme
            {
                const int at = 22 + 18 + 2 * int(rng.bounded(qint64((data.size() - 44) / 2)));
                const char extreme[] = {'\x00', '\xff', '\x7f', '\x80', '\x01'};
                for (int k = 0; k < 4 && at + k < data.size(); ++k)
                    data[at + k] = extreme[rng.bounded(5)];
                break;
            }
            default: // a stretch duplicated in place
            {
                const int from = int(rng.bounded(qint64(data.size())));
                data.insert(from, data.mid(from, int(rng.bounded(1, 200))));
                break;
            }
            }
            const QString path = write(QStringLiteral("fuzz.wmf"), data);
            const auto drawn = m_helper.render(path, 96, 96);
            ++outcomes[m_helper.lastOutcome()];
            if (drawn) {
                QVERIFY(!drawn->image.isNull());
                QVERIFY(drawn->image.width() <= HelperMetafileRenderer::LargestSide);
                QVERIFY(drawn->image.height() <= HelperMetafileRenderer::LargestSide);
            }
        }
        using O = HelperMetafileRenderer::Outcome;
        qInfo("fuzz: %d inputs in %lld ms: drawn %d, refused %d, helper crashed %d, timed out %d, malformed %d, "
              "not started %d; the program did not crash",
              Inputs, clock.elapsed(), outcomes[O::Drawn], outcomes[O::Refused], outcomes[O::Crashed],
              outcomes[O::TimedOut], outcomes[O::Malformed], outcomes[O::NotStarted]);
        QCOMPARE(outcomes[O::NotStarted], 0);
        int total = 0;
        for (int n : outcomes)
            total += n;
        QCOMPARE(total, Inputs);
    }
};

QTEST_GUILESS_MAIN(TestPictureLoader)
#include "tst_pictureloader.moc"
