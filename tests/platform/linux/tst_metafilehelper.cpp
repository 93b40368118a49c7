#include "TestFiles.h"
#include "WmfWriter.h"

#include "platform/linux/HelperMetafileRenderer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

bool close(QRgb a, QRgb b, int tolerance = 40)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
           && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

} // namespace

// The metafile helper program and the service that runs it: what it draws, and that nothing
// it does (crash, hang, garbage, floods) reaches the program as anything but "no picture".
class TestMetafileHelper : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    HelperMetafileRenderer m_helper{QStringLiteral(PV_WMF_HELPER)};

    QString write(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir.filePath(name);
        return writeFile(path, content) ? path : QString();
    }
    QString script(const QString& name, const QByteArray& body)
    {
        const QString path = write(name, "#!/bin/sh\n" + body + "\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // The metafile is drawn at the resolution asked for; its size comes from its own bounds
    // and units.
    void metafileDrawnByItsRecords_data()
    {
        QTest::addColumn<bool>("placeable");
        QTest::newRow("placeable") << true;
        QTest::newRow("plain") << false;
    }
    void metafileDrawnByItsRecords()
    {
        QFETCH(bool, placeable);
        const auto picture = m_helper.render(write("scena.wmf", sceneWmf(placeable)), 96, 96);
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
        QVERIFY(close(at(700, 100), qRgb(255, 0, 0)));     // the thick line
        QVERIFY(close(at(700, 200), qRgb(255, 255, 255))); // below it
        QVERIFY(close(at(350, 500), qRgb(0, 0, 255)));     // the square
        for (const QPoint& p : {QPoint(800, 500), QPoint(1300, 500), QPoint(1050, 300), QPoint(1050, 700)})
            QVERIFY2(strokeAt(p.x(), p.y(), qRgb(255, 0, 255)), "ellipse at " + QByteArray::number(p.x()));
        QVERIFY(close(at(830, 320), qRgb(255, 255, 255))); // outside the ellipse, inside its box
        QVERIFY(close(at(1050, 500), qRgb(0, 255, 0)));    // inside it: the brush
        QVERIFY(close(at(900, 420), qRgb(0, 255, 0)));
        QVERIFY(close(at(1100, 850), qRgb(255, 0, 0))); // the bitmap's quarters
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
        QTest::newRow("short pixels") << QByteArray("printf 'PVWMF1\\n\\000\\002\\000\\000\\000\\002\\000\\000\\000"
                                                    "\\036\\000\\000\\000\\036\\000\\000\\000abcd'")
                                      << int(O::Malformed);
    }
    void misbehavingHelper()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, outcome);
        const QString fake = script(QStringLiteral("helper-%1.sh").arg(QTest::currentDataTag()).replace(' ', '_'),
                                    body);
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

    // The helper runs with limits on memory, processor time and files written, and reads the
    // metafile the program opened from its standard input.
    void helperRunsUnderLimits()
    {
        // It cannot write a file, so it names a folder after what it sees.
        const QString fake = script("limits.sh", "mkdir \"" + QFile::encodeName(m_dir.path())
                                                     + "/limits.v$(ulimit -v).t$(ulimit -t).f$(ulimit -f).c$(ulimit -c)"
                                                       ".$1.$(head -c 4 | od -An -tx1 | tr -d ' ')\"");
        HelperMetafileRenderer renderer(fake);
        const QString wmf = write("limits.wmf", sceneWmf(true));
        QVERIFY(!renderer.render(wmf, 96, 96));
        QVERIFY2(QFileInfo(m_dir.filePath("limits.v786432.t4.f0.c0.-.d7cdc69a")).isDir(),
                 qPrintable(QDir(m_dir.path()).entryList({"limits.*"}).join(' ')));
    }

    // Mutated metafiles through the real helper: each one gives a picture or nothing, and
    // the test process, which plays the program's part, goes on. The counts are printed.
    void fuzzedMetafiles()
    {
        const QList<QByteArray> seeds{sceneWmf(true), sceneWmf(false)};
        QRandomGenerator rng(1234);
        // A short run by default; PV_FUZZ_INPUTS asks for a longer one.
        const int Inputs = qEnvironmentVariableIntValue("PV_FUZZ_INPUTS") > 0
                               ? qEnvironmentVariableIntValue("PV_FUZZ_INPUTS")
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

QTEST_GUILESS_MAIN(TestMetafileHelper)
#include "tst_metafilehelper.moc"
