#include "platform/WavFile.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray le(quint32 v, int bytes)
{
    QByteArray b;
    for (int i = 0; i < bytes; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
    return b;
}

QByteArray chunk(const char* id, const QByteArray& body, qint64 claimed = -1)
{
    QByteArray c = QByteArray(id, 4) + le(quint32(claimed < 0 ? body.size() : claimed), 4) + body;
    return body.size() % 2 ? c + '\0' : c;
}

QByteArray fmt(int channels, int rate, int bits, int tag = 1, int blockAlign = -1)
{
    const int frame = blockAlign < 0 ? channels * bits / 8 : blockAlign;
    return le(tag, 2) + le(channels, 2) + le(rate, 4) + le(rate * frame, 4) + le(frame, 2) + le(bits, 2);
}

QByteArray riff(const QByteArray& chunks)
{
    return "RIFF" + le(quint32(4 + chunks.size()), 4) + "WAVE" + chunks;
}

// Samples counting up, so that a wrong offset shows.
QByteArray ramp(int bytes)
{
    QByteArray b;
    for (int i = 0; i < bytes; ++i)
        b.append(char(i * 7 + 1));
    return b;
}

} // namespace

// The wave reader on files made here byte by byte: what it accepts, what it refuses and which
// samples it hands over.
class TestWavFile : public QObject
{
    Q_OBJECT

private slots:
    void readsPlainPcm_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("bits");
        QTest::addColumn<QByteArray>("samples");
        const QByteArray s = ramp(400);
        QTest::newRow("8-bit mono") << riff(chunk("fmt ", fmt(1, 8000, 8)) + chunk("data", s)) << 1 << 8000 << 8 << s;
        QTest::newRow("8-bit stereo") << riff(chunk("fmt ", fmt(2, 11025, 8)) + chunk("data", s)) << 2 << 11025 << 8
                                      << s;
        QTest::newRow("16-bit mono") << riff(chunk("fmt ", fmt(1, 22050, 16)) + chunk("data", s)) << 1 << 22050 << 16
                                     << s;
        QTest::newRow("16-bit stereo") << riff(chunk("fmt ", fmt(2, 44100, 16)) + chunk("data", s)) << 2 << 44100 << 16
                                       << s;
        // A format chunk longer than 16 bytes (with its extra size field) is read past.
        QTest::newRow("long format chunk")
            << riff(chunk("fmt ", fmt(1, 8000, 16) + le(0, 2)) + chunk("data", s)) << 1 << 8000 << 16 << s;
        // An odd-sized chunk is padded to an even length before the next one starts.
        QTest::newRow("odd chunk before the data")
            << riff(chunk("fmt ", fmt(1, 8000, 8)) + chunk("LIST", "abc") + chunk("data", s)) << 1 << 8000 << 8 << s;
        QTest::newRow("list and fact chunks before the format")
            << riff(chunk("LIST", "INFOISFT" + le(4, 4) + "test") + chunk("fact", le(400, 4))
                    + chunk("fmt ", fmt(1, 8000, 8)) + chunk("data", s))
            << 1 << 8000 << 8 << s;
        // An odd data length in 8-bit mono plays every byte; a pad byte after it is not a sample.
        const QByteArray odd = ramp(401);
        QTest::newRow("odd data length") << riff(chunk("fmt ", fmt(1, 8000, 8)) + chunk("data", odd)) << 1 << 8000 << 8
                                         << odd;
        // Cut short by the end of the file: the whole frames that are there.
        QTest::newRow("data cut short") << riff(chunk("fmt ", fmt(2, 8000, 16)) + chunk("data", s.left(202), 4000)) << 2
                                        << 8000 << 16 << s.left(200);
        // A data length beyond any file (hostile or simply wrong) reads what is there.
        QTest::newRow("data length 4 GiB")
            << riff(chunk("fmt ", fmt(1, 8000, 16)) + chunk("data", s, 0xFFFFFFFF)) << 1 << 8000 << 16 << s;
        // The samples end at the data chunk's length, not at the file's end.
        QTest::newRow("chunk after the data")
            << riff(chunk("fmt ", fmt(1, 8000, 8)) + chunk("data", s) + chunk("LIST", "after")) << 1 << 8000 << 8 << s;
        QTest::newRow("wrong RIFF length")
            << QByteArray("RIFF" + le(12, 4) + "WAVE" + chunk("fmt ", fmt(1, 8000, 8)) + chunk("data", s)) << 1 << 8000
            << 8 << s;
    }
    void readsPlainPcm()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, channels);
        QFETCH(int, rate);
        QFETCH(int, bits);
        QFETCH(QByteArray, samples);
        const std::optional<WavPcm> wav = WavPcm::parse(file);
        QVERIFY(wav);
        QCOMPARE(wav->channels, channels);
        QCOMPARE(wav->sampleRate, rate);
        QCOMPARE(wav->bitsPerSample, bits);
        QCOMPARE(wav->samples, samples);
    }

    void refusesWhatIsNotPlainPcm_data()
    {
        QTest::addColumn<QByteArray>("file");
        const QByteArray s = ramp(400);
        const QByteArray data = chunk("data", s);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("header only") << riff({});
        QTest::newRow("not RIFF") << QByteArray("RIFX" + riff(chunk("fmt ", fmt(1, 8000, 8)) + data).mid(4));
        QTest::newRow("not WAVE") << QByteArray(riff(chunk("fmt ", fmt(1, 8000, 8)) + data).replace("WAVE", "AVI "));
        QTest::newRow("no format chunk") << riff(data);
        QTest::newRow("data before the format") << riff(data + chunk("fmt ", fmt(1, 8000, 8)));
        QTest::newRow("no data chunk") << riff(chunk("fmt ", fmt(1, 8000, 8)));
        QTest::newRow("empty data") << riff(chunk("fmt ", fmt(1, 8000, 8)) + chunk("data", {}));
        QTest::newRow("less than one frame") << riff(chunk("fmt ", fmt(2, 8000, 16)) + chunk("data", "abc"));
        QTest::newRow("format chunk too short") << riff(chunk("fmt ", fmt(1, 8000, 8).left(14)) + data);
        QTest::newRow("format chunk cut by the end") << riff(chunk("fmt ", fmt(1, 8000, 8)).left(20));
        QTest::newRow("IEEE float") << riff(chunk("fmt ", fmt(1, 8000, 32, 3)) + data);
        QTest::newRow("ADPCM") << riff(chunk("fmt ", fmt(1, 8000, 4, 2, 256)) + data);
        QTest::newRow("extensible") << riff(chunk("fmt ", fmt(1, 8000, 16, 0xFFFE)) + data);
        QTest::newRow("24 bits") << riff(chunk("fmt ", fmt(1, 8000, 24)) + data);
        QTest::newRow("no channels") << riff(chunk("fmt ", fmt(0, 8000, 16, 1, 2)) + data);
        QTest::newRow("six channels") << riff(chunk("fmt ", fmt(6, 8000, 16)) + data);
        QTest::newRow("rate too low") << riff(chunk("fmt ", fmt(1, 3999, 8)) + data);
        QTest::newRow("rate too high") << riff(chunk("fmt ", fmt(1, 192001, 8)) + data);
        QTest::newRow("rate 4 G") << riff(
            chunk("fmt ", fmt(1, 8000, 8).left(4) + le(0xFFFFFFFF, 4) + le(0, 4) + le(1, 2) + le(8, 2)) + data);
        QTest::newRow("block size wrong") << riff(chunk("fmt ", fmt(2, 8000, 16, 1, 2)) + data);
        // A chunk before the data claims to run past the end: no data chunk is found after it.
        QTest::newRow("chunk length 4 GiB")
            << riff(chunk("fmt ", fmt(1, 8000, 8)) + chunk("LIST", "abcd", 0xFFFFFFFF) + data);
        QTest::newRow("damaged body") << QByteArray(riff({}) + ramp(2000));
    }
    void refusesWhatIsNotPlainPcm()
    {
        QFETCH(QByteArray, file);
        QVERIFY(!WavPcm::parse(file));
    }

    // From a file: a readable one as parsed, a missing one and one over the size limit refused.
    void readsFiles()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray bytes = riff(chunk("fmt ", fmt(1, 8000, 8)) + chunk("data", ramp(1000)));
        QFile file(dir.filePath("a.wav"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        const std::optional<WavPcm> wav = WavPcm::read(file.fileName());
        QVERIFY(wav);
        QCOMPARE(wav->samples, ramp(1000));
        QVERIFY(!WavPcm::read(file.fileName(), bytes.size() - 1));
        QVERIFY(!WavPcm::read(dir.filePath("missing.wav")));
        QVERIFY(!WavPcm::read(dir.path()));
    }
};

QTEST_GUILESS_MAIN(TestWavFile)
#include "tst_wavfile.moc"
