// The reading of content lines and properties, apart from what the archive makes of them:
// each sample file in data/ beside its .props file, which lists every property as read.
#include "VCardSamples.h"
#include "addressbook/VCardLineReader.h"
#include "addressbook/VCardProperty.h"

#include <QBuffer>
#include <QFile>
#include <QTest>

namespace {

// Returns an empty array when the file cannot be opened, which leaves no lines to read.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads the bytes as a device would supply them; after a VERSION:2.1 line (trimmed, any case) the
// reader switches to 2.1 rules for every later line. Returns nothing if open refuses the data.
QList<VCardLineReader::Line> linesOf(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    VCardLineReader reader(&buffer);
    QList<VCardLineReader::Line> out;
    if (!reader.open())
        return out;
    VCardLineReader::Line line;
    while (reader.next(line)) {
        out.append(line);
        if (line.text.trimmed().compare("VERSION:2.1", Qt::CaseInsensitive) == 0)
            reader.setVersion21(true);
    }
    return out;
}

// One property per line: name, group, types, encoding, charset, pref, uri, then the decoded
// value (its size for binary values).
QByteArray described(const VCardProperty& p)
{
    QByteArray out = p.name + " group=" + p.group + " types=" + p.types.join(',') + " encoding=" + p.encoding
                     + " charset=" + p.charset + " pref=" + QByteArray::number(p.pref) + (p.uri ? " uri" : "");
    // B and BASE64 values are reported by decoded byte count; other text has CR and LF escaped so
    // each property stays on one line of the .props file.
    if (p.encoding == "B" || p.encoding == "BASE64")
        out += " bytes=" + QByteArray::number(QByteArray::fromBase64(p.value).size());
    else
        out += " text=" + p.text().toUtf8().replace('\r', "\\r").replace('\n', "\\n");
    return out;
}

} // namespace

class TestVCardLines : public QObject
{
    Q_OBJECT

private slots:
    // Rows come from VCardSamples, one path per sample file.
    void samples_data() { VCardSamples::addRows(); }

    // Every line is read as its .props file says; written back, each property is the line it
    // was read from, parameters and all.
    void samples()
    {
        QFETCH(QString, path);
        QByteArray got;
        for (const VCardLineReader::Line& line : linesOf(readFile(path))) {
            QVERIFY(!line.overlong);
            VCardProperty p;
            QVERIFY2(VCardProperty::parse(line.text, p), line.text.constData());
            got += described(p) + '\n';
            // Writing the property back must give the exact line it was parsed from.
            QCOMPARE(p.line(), line.text);
        }
        VCardSamples::show(got);
        const QByteArray want = VCardSamples::expected(path, "props");
        // A missing .props file reads as empty and fails here, not as a vacuous match.
        QVERIFY(!want.isEmpty());
        QCOMPARE(got, want);
    }

    void folding_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArrayList>("lines");
        // Under 3.0, a break followed by one blank drops that blank: "ab" then "  cd" gives "ab
        // cd", then "\tef" gives "ef".
        QTest::newRow("3.0 fold drops one blank")
            << QByteArray("NOTE:ab\r\n  cd\r\n\tef\r\n") << QByteArrayList{"NOTE:ab cdef"};
        // Under 2.1 the blank after the break stays, so "ab" and " cd" join as "ab cd".
        QTest::newRow("2.1 fold keeps its blank")
            << QByteArray("VERSION:2.1\nNOTE:ab\n cd\n") << QByteArrayList{"VERSION:2.1", "NOTE:ab cd"};
        // Only a quoted-printable line ending in '=' joins the next; the plain "c=" stays whole,
        // and "d:e" stands as its own line.
        QTest::newRow("soft break only after quoted-printable")
            << QByteArray("NOTE;QUOTED-PRINTABLE:a=\nb\nNOTE:c=\nd:e\n")
            << QByteArrayList{"NOTE;QUOTED-PRINTABLE:ab", "NOTE:c=", "d:e"};
        // The explicit length keeps the embedded NULs; the FF FE mark selects UTF-16
        // little-endian, and U+00E0 comes out as the UTF-8 bytes C3 A0.
        QTest::newRow("UTF-16 with its mark")
            << QByteArray("\xFF\xFEN\0:\0\xE0\0\n\0", 10) << QByteArrayList{"N:\xC3\xA0"};
        QTest::newRow("UTF-8 mark skipped") << QByteArray("\xEF\xBB\xBF"
                                                          "FN:x\r\n")
                                            << QByteArrayList{"FN:x"};
    }

    void folding()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArrayList, lines);
        QByteArrayList got;
        for (const VCardLineReader::Line& line : linesOf(file))
            got.append(line.text);
        QCOMPARE(got, lines);
    }

    void binaryIsRefused()
    {
        QBuffer buffer;
        // The explicit length of 14 keeps the two trailing NULs, which make open refuse the data
        // as Binary.
        buffer.setData(QByteArray("BEGIN:VCARD\n\0\0", 14));
        buffer.open(QIODevice::ReadOnly);
        VCardLineReader reader(&buffer);
        QVERIFY(!reader.open());
        QCOMPARE(reader.error(), VCardLineReader::Error::Binary);
    }

    void parameters_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("parameterCount");
        // A colon inside a quoted parameter value does not end the name part, so the value is
        // ";;x" and there is one parameter.
        QTest::newRow("colon inside quotes") << QByteArray("ADR;LABEL=\"a:b;c\":;;x") << true << QByteArray(";;x") << 1;
        QTest::newRow("no colon") << QByteArray("NOTE;TYPE=x") << false << QByteArray() << 0;
        QTest::newRow("empty value") << QByteArray("NOTE:") << true << QByteArray() << 0;
        // The bare WORK and TYPE=voice,pref count as two parameters.
        QTest::newRow("bare and named") << QByteArray("TEL;WORK;TYPE=voice,pref:1") << true << QByteArray("1") << 2;
    }

    void parameters()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, ok);
        VCardProperty p;
        QCOMPARE(VCardProperty::parse(line, p), ok);
        if (!ok)
            return;
        QTEST(p.value, "value");
        QTEST(int(p.parameters.size()), "parameterCount");
        QCOMPARE(p.line(), line);
    }
};

QTEST_GUILESS_MAIN(TestVCardLines)
#include "tst_vcardlines.moc"
