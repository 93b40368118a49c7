/*
 * Tests DavXml's reading of a CardDAV multistatus answer. MultistatusReader is called with
 * readSome until it reports the whole answer read, while parseMultistatus reads it in one call. A
 * generated listing checks that hrefs, ETags, address data, status and the sync token come out
 * right however the input is split. A set of bad answers checks that each is refused with an error
 * naming why, and with no responses kept.
 */
#include "carddav/DavXml.h"

#include <QTest>

// The server's answers are read a piece at a time; what is read must not depend on where the
// pieces end.
class TestDavXml : public QObject
{
    Q_OBJECT

private:
    // A listing of `count` cards whose data holds multi-byte characters, entities and CDATA, long
    // enough that many of them straddle the reader's pieces.
    static QByteArray listing(int count)
    {
        // Every third card's data is in CDATA and the rest use entities; both must decode to the
        // same text with a literal `<&>`. Multi-byte characters in the name and ETag let a piece
        // end fall inside one.
        QByteArray x = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                       "<D:multistatus xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:carddav\">";
        for (int i = 0; i < count; ++i) {
            const QByteArray n = QByteArray::number(i);
            const QByteArray data = i % 3 == 0 ? "<![CDATA[BEGIN:VCARD\nFN:N\xc3\xb2" + n + " <&>\nEND:VCARD\n]]>"
                                               : "BEGIN:VCARD\nFN:N\xc3\xb2" + n + " &lt;&amp;&gt;\nEND:VCARD\n";
            x += "<D:response><D:href>/libro/" + n
                 + "%C3%A0.vcf</D:href><D:propstat><D:prop><D:getetag>\"\xf0\x9d\x84\x9e" + n
                 + "\"</D:getetag><C:address-data>" + data
                 + "</C:address-data></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>\n";
        }
        return x + "<D:sync-token>http://s/t/1</D:sync-token></D:multistatus>";
    }

private slots:
    void longAnswerReadInPieces()
    {
        // 3000 cards must come to more than 256 KiB (4 × 64 × 1024), so that many piece ends fall
        // inside the data.
        const int count = 3000;
        const QByteArray xml = listing(count);
        QVERIFY(xml.size() > 4 * 64 * 1024);

        DavXml::MultistatusReader reader(xml);
        // readSome returns true once the answer is fully read; parts ends as the number of calls,
        // the last one included.
        int parts = 1;
        while (!reader.readSome())
            ++parts;
        QVERIFY2(parts > 100, "a long answer is read in many short parts");
        const DavXml::Answer& a = reader.answer();
        QVERIFY2(a.ok, qPrintable(a.error));
        QCOMPARE(a.responses.size(), count);
        QCOMPARE(a.syncToken, QByteArray("http://s/t/1"));
        for (int i = 0; i < count; ++i) {
            const DavXml::Response& r = a.responses[i];
            const QByteArray n = QByteArray::number(i);
            // The href keeps its percent-encoding; the reader does not decode %C3%A0.
            QCOMPARE(r.href, QString::fromUtf8("/libro/" + n + "%C3%A0.vcf"));
            QCOMPARE(r.etag, "\"\xf0\x9d\x84\x9e" + n + "\"");
            // CDATA rows and entity rows must both yield this same literal text.
            QCOMPARE(r.addressData, "BEGIN:VCARD\nFN:N\xc3\xb2" + n + " <&>\nEND:VCARD\n");
            QCOMPARE(r.status, 200);
        }
        // Read at once, the same.
        QCOMPARE(DavXml::parseMultistatus(xml).responses.size(), count);
    }

    void refusedAnswers_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("why");
        const QByteArray whole = listing(2000);
        // Dropping the last 200 bytes leaves a long, correct start, so the failure is met only in
        // a later piece; each why is a fragment the error text must contain.
        QTest::newRow("cut short in a later piece") << whole.left(whole.size() - 200) << "interrotto";
        QTest::newRow("another root") << QByteArray("<?xml version=\"1.0\"?><html><body/></html>") << "non è quella";
        QTest::newRow("empty") << QByteArray() << "non è quella";
        // An element inside href text must be refused as malformed rather than folded into the
        // href.
        QTest::newRow("element inside an href")
            << QByteArray("<D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>/a<b/>.vcf</D:href></D:response>"
                          "</D:multistatus>")
            << "malformato";
    }

    void refusedAnswers()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, why);
        const DavXml::Answer a = DavXml::parseMultistatus(xml);
        QVERIFY(!a.ok);
        QVERIFY2(a.error.contains(why), qPrintable(a.error));
        // A refused answer keeps none of the responses read before the failure.
        QVERIFY(a.responses.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDavXml)
#include "tst_davxml.moc"
