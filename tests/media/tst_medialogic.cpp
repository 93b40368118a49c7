#include "media/MediaKind.h"
#include "media/RandomDots.h"
#include "media/frmMshow.h"

#include <QTest>

#include <array>
#include <cmath>

Q_DECLARE_METATYPE(MediaKind)

// The rules of the media viewer that need no window: the dispatch by name, the random dots
// and the size of the picture window.
class TestMediaLogic : public QObject
{
    Q_OBJECT

private slots:
    void dispatchByTheNamesEnding_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<MediaKind>("kind");
        const MediaKind picture = MediaKind::Picture, playable = MediaKind::Playable, other = MediaKind::Other;
        QTest::newRow("bmp") << "/home/u/foto.bmp" << picture;
        QTest::newRow("Bmp") << "/home/u/foto.Bmp" << picture;
        QTest::newRow("wMf") << "/home/u/disegno.wMf" << picture;
        QTest::newRow("ICO") << "C.ICO" << picture;
        QTest::newRow("wav") << "/tmp/suono.wav" << playable;
        QTest::newRow("avi typed by hand") << "/tmp/film.AvI" << playable;
        QTest::newRow("txt") << "/tmp/leggimi.txt" << other;
        QTest::newRow("no extension") << "/tmp/bmpfile" << other;
        QTest::newRow("jpeg") << "/tmp/foto.jpeg" << other;
        // The four characters are looked for anywhere in the list, not only as a whole entry.
        QTest::newRow("straddling two entries") << "/tmp/xP.IC" << picture;
        QTest::newRow("V.AV straddles") << "/tmp/V.AV" << playable;
        // Shorter names are taken whole.
        QTest::newRow("short: bmp") << "bmp" << picture;
        QTest::newRow("short: .wa") << ".wa" << playable;
        QTest::newRow("short: x") << "x" << other;
        QTest::newRow("empty") << "" << picture; // an empty text occurs in every text
    }
    void dispatchByTheNamesEnding()
    {
        QFETCH(QString, name);
        QFETCH(MediaKind, kind);
        QCOMPARE(mediaKind(name), kind);
    }

    // Every run draws the same dots: the first ones of any run, as the seed and the order of
    // the four numbers (width, x, y, colour) make them, written down once.
    void firstDotsOfEveryRun()
    {
        const struct
        {
            int width;
            double x, y;
            int colour;
        } expected[] = {
            {41, 559.144238, 593.283425, 13}, {98, 705.332131, 11.025418, 11}, {42, 215.946978, 840.127187, 11}};
        RandomDots dots;
        for (const auto& e : expected) {
            const RandomDots::Dot d = dots.nextDot(1536, 1032);
            QCOMPARE(d.width, e.width);
            QVERIFY(std::abs(d.x - e.x) < 1e-5);
            QVERIFY(std::abs(d.y - e.y) < 1e-5);
            QCOMPARE(d.colour, e.colour);
        }
    }

    // Over many draws: every width 1..101 and colour 0..15 comes up, the ends about half as
    // often as the values inside, and the places cover the area without leaving it.
    void dotsRangesAndDistribution()
    {
        RandomDots dots;
        constexpr int Draws = 200000;
        std::array<int, 102> widths{};
        std::array<int, 16> colours{};
        double minX = 1e9, maxX = -1, minY = 1e9, maxY = -1, sumX = 0;
        for (int i = 0; i < Draws; ++i) {
            const RandomDots::Dot d = dots.nextDot(1536, 1032);
            QVERIFY(d.width >= 1 && d.width <= 101);
            QVERIFY(d.colour >= 0 && d.colour <= 15);
            ++widths[d.width];
            ++colours[d.colour];
            minX = std::min(minX, d.x);
            maxX = std::max(maxX, d.x);
            minY = std::min(minY, d.y);
            maxY = std::max(maxY, d.y);
            sumX += d.x;
        }
        QVERIFY(minX >= 0 && maxX < 1536 && minY >= 0 && maxY < 1032);
        QVERIFY(minX < 5 && maxX > 1531 && minY < 5 && maxY > 1027);
        QVERIFY(std::abs(sumX / Draws - 768) < 10);

        // Expected counts: inner values Draws/100 (widths) and Draws/15 (colours), ends half.
        const auto near = [](int count, double expected) { return std::abs(count - expected) < 0.12 * expected; };
        for (int w = 2; w <= 100; ++w)
            QVERIFY2(near(widths[w], Draws / 100.0), qPrintable(QString("width %1: %2").arg(w).arg(widths[w])));
        QVERIFY2(near(widths[1], Draws / 200.0), qPrintable(QString::number(widths[1])));
        QVERIFY2(near(widths[101], Draws / 200.0), qPrintable(QString::number(widths[101])));
        for (int c = 1; c <= 14; ++c)
            QVERIFY2(near(colours[c], Draws / 15.0), qPrintable(QString("colour %1: %2").arg(c).arg(colours[c])));
        QVERIFY(near(colours[0], Draws / 30.0));
        QVERIFY(near(colours[15], Draws / 30.0));
    }

    void palette_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QColor>("colour");
        const int rgb[16][3] = {{0, 0, 0},       {0, 0, 128},   {0, 128, 0},   {0, 128, 128},
                                {128, 0, 0},     {128, 0, 128}, {128, 128, 0}, {192, 192, 192},
                                {128, 128, 128}, {0, 0, 255},   {0, 255, 0},   {0, 255, 255},
                                {255, 0, 0},     {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};
        for (int i = 0; i < 16; ++i)
            QTest::newRow(qPrintable(QString::number(i))) << i << QColor(rgb[i][0], rgb[i][1], rgb[i][2]);
    }
    void palette()
    {
        QFETCH(int, number);
        QFETCH(QColor, colour);
        QCOMPARE(RandomDots::colour(number), colour);
    }

    void pictureWindowSize_data()
    {
        QTest::addColumn<QSizeF>("picture");
        QTest::addColumn<QSizeF>("frame");
        QTest::addColumn<QSizeF>("window");
        QTest::newRow("narrow: 2500 wide, height fits") << QSizeF(480, 480) << QSizeF(120, 420) << QSizeF(2500, 900);
        QTest::newRow("wide: fits exactly") << QSizeF(6000, 3000) << QSizeF(120, 420) << QSizeF(6120, 3420);
        QTest::newRow("just at the minimum") << QSizeF(2380, 15) << QSizeF(120, 420) << QSizeF(2500, 435);
        QTest::newRow("no frame, tiny") << QSizeF(15, 15) << QSizeF(0, 0) << QSizeF(2500, 15);
    }
    void pictureWindowSize()
    {
        QFETCH(QSizeF, picture);
        QFETCH(QSizeF, frame);
        QFETCH(QSizeF, window);
        QCOMPARE(frmMshow::windowSizeFor(picture, frame), window);
    }
};

QTEST_GUILESS_MAIN(TestMediaLogic)
#include "tst_medialogic.moc"
