/*
 * Tests the round trip between a server's vCard and the archive's card. CardMerge::toCard reads a
 * card into an AddressCard, the test edits fields, and CardMerge::merged writes the edits back
 * over the server's text. Each check reads the result back with toCard and compares it with the
 * edited card. Both texts are then unfolded with VCardLineReader so that the lines outside the
 * archive's properties can be found in the merged one. Further cases cover the label carried on
 * ADR, cards with no name, and the UID of a new card.
 */
#include "carddav/CardMerge.h"

#include "addressbook/VCardLineReader.h"
#include "addressbook/VCardProperty.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTest>

namespace {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array rather than an error, so a test fails
    // later on the contents.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The content lines of a card, unfolded.
QByteArrayList linesOf(const QByteArray& vcard)
{
    QBuffer buffer;
    buffer.setData(vcard);
    buffer.open(QIODevice::ReadOnly);
    VCardLineReader reader(&buffer);
    QByteArrayList out;
    VCardLineReader::Line line;
    // If the reader cannot open the buffer the list stays empty; otherwise there is one entry for
    // each line next() yields.
    if (reader.open()) {
        while (reader.next(line))
            out.append(line.text);
    }
    return out;
}

bool isArchiveProperty(const QByteArray& line)
{
    // Only these property names belong to the archive; any other line of a server card, such as a
    // photo, must come through merged unchanged.
    static const QByteArrayList held = {"N", "FN", "ORG", "ADR", "TEL", "EMAIL", "NOTE"};
    return held.contains(VCardProperty::nameOf(line));
}

// DATA_DIR is a string literal set by the build, joined to the file name by adjacent-literal
// concatenation.
const QString sample = QStringLiteral(DATA_DIR "/photo-two-phones.vcf");

} // namespace

class TestCardMerge : public QObject
{
    Q_OBJECT

private slots:
    // Each field changed or emptied here: the server's card then reads as ours, and every line
    // the archive does not hold is still there, parameters and all.
    void oneField_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value");
        // Each sample gets a row for every field changed. Fields after CardField::Nome also get a
        // row with the field emptied, so Nome and any field before it are never emptied.
        const QStringList samples = {sample, QStringLiteral(SAMPLES_DIR "/phone-3.0.vcf"),
                                     QStringLiteral(SAMPLES_DIR "/mail-2.1.vcf"),
                                     QStringLiteral(SAMPLES_DIR "/server-4.0.vcf")};
        for (const QString& path : samples) {
            const QString name = QFileInfo(path).baseName();
            for (int f = 0; f < CardField::Count; ++f) {
                // The value holds a semicolon and a comma, which vCard escapes in values, so
                // merged must escape them and toCard must read them back.
                QTest::addRow("%s field %d changed", qPrintable(name), f)
                    << path << f << QStringLiteral("Nuovo; valore, 7");
                if (f > CardField::Nome)
                    QTest::addRow("%s field %d emptied", qPrintable(name), f) << path << f << QString();
            }
        }
    }

    void oneField()
    {
        QFETCH(QString, path);
        QFETCH(int, field);
        QFETCH(QString, value);
        const QByteArray server = readFile(path);
        std::optional<AddressCard> ours = CardMerge::toCard(server);
        QVERIFY(ours);
        const QString old = (*ours)[field];
        // A nonzero default size limits the field, so the value is cut to it before merging; zero
        // keeps the whole value.
        const int size = CardField::defaultSizes[field];
        (*ours)[field] = size ? value.left(size) : value;
        const QByteArray merged = CardMerge::merged(server, *ours);
        std::optional<AddressCard> after = CardMerge::toCard(merged);
        QVERIFY(after);
        if (value.isEmpty() && !(*after)[field].isEmpty()) {
            // A second phone or address the archive did not show takes the emptied one's place.
            QVERIFY((*after)[field] != old);
            (*after)[field].clear();
        }
        // This compares the optionals, so it passes only when both are present and equal.
        QCOMPARE(after, ours);
        const QByteArrayList lines = linesOf(merged);
        // Every server line the archive does not hold must appear verbatim in the merged card; a
        // failure shows the first 60 bytes of the missing line.
        for (const QByteArray& line : linesOf(server)) {
            if (!isArchiveProperty(line))
                QVERIFY2(lines.contains(line), line.left(60).constData());
        }
    }

    // A card edited here as a phone's user would: its photo and second phone survive, the other
    // lines too, exactly as the .merged file shows.
    void photoAndSecondPhoneSurvive()
    {
        const QByteArray server = readFile(sample);
        std::optional<AddressCard> ours = CardMerge::toCard(server);
        QVERIFY(ours);
        // The sample's number is checked first, so the edit below is known to replace this value.
        QCOMPARE((*ours)[CardField::Telefono], QStringLiteral("+39 333 1112233"));
        (*ours)[CardField::Telefono] = QStringLiteral("+39 333 9998877");
        (*ours)[CardField::Citta] = QStringLiteral("Casalecchio di Reno");
        const QByteArray merged = CardMerge::merged(server, *ours);
        // Setting this variable prints the merged card, which helps when checking the expected
        // .merged file.
        if (qEnvironmentVariableIsSet("PRAVENTO_SHOW_READ"))
            qInfo().noquote() << merged;
        // The comparison is byte for byte, so line order, folding and line ends must all match the
        // stored file.
        QCOMPARE(merged, readFile(QStringLiteral(DATA_DIR "/photo-two-phones.merged")));
    }

    void unchangedCardIsUnchanged()
    {
        // Each sample is merged with the card read from it, unedited, and must keep its first 12
        // unfolded lines; lines after the twelfth are not compared.
        for (const QString& path : QDir(QStringLiteral(SAMPLES_DIR)).entryList({"*.vcf"})) {
            const QByteArray server = readFile(QStringLiteral(SAMPLES_DIR "/") + path);
            const QByteArray once = CardMerge::merged(server, *CardMerge::toCard(server));
            QCOMPARE(linesOf(once).mid(0, 12), linesOf(server).mid(0, 12));
        }
    }

    // A label printed for the address follows it when the address changes here.
    void addressLabelFollowsTheAddress()
    {
        const QByteArray server = readFile(QStringLiteral(SAMPLES_DIR "/server-4.0.vcf"));
        std::optional<AddressCard> ours = CardMerge::toCard(server);
        QVERIFY(ours);
        (*ours)[CardField::Citta] = QStringLiteral("Tivoli");
        (*ours)[CardField::CodPostale] = QStringLiteral("00019");
        const QByteArray merged = CardMerge::merged(server, *ours);
        // The new city and postal code must read back as set before the ADR line itself is
        // checked.
        QCOMPARE(CardMerge::toCard(merged), ours);
        QByteArray adr;
        for (const QByteArray& line : linesOf(merged)) {
            if (line.startsWith("ADR"))
                adr = line;
        }
        // The LABEL must be rebuilt from the changed city and postal code, with escaped newlines
        // between the street, the city line and the country. TYPE=home must survive the rewrite.
        QVERIFY2(adr.contains("LABEL=\"Piazza Navona 1\\n00019 Tivoli\\nItalia\""), adr.constData());
        QVERIFY2(adr.contains("TYPE=home"), adr.constData());
    }

    // A phone's card with no name takes one from what it has; one with nothing to name it by is
    // not for the archive. Left alone here, its server card keeps its empty name.
    void namelessCard_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QString>("surname");
        QTest::addColumn<bool>("shortened");
        QTest::newRow("e-mail and number")
            << QByteArray("TEL:+39 347 1\r\nEMAIL:ada@esempio.it\r\n") << QStringLiteral("ada@esempio.it") << false;
        QTest::newRow("number") << QByteArray("TEL;TYPE=CELL:+39 347 1\r\n") << QStringLiteral("+39 347 1") << false;
        QTest::newRow("fax") << QByteArray("TEL;TYPE=FAX:051 2\r\n") << QStringLiteral("051 2") << false;
        QTest::newRow("long e-mail") << QByteArray("EMAIL:nome.cognome.lunghissimo@esempio.it\r\n")
                                     << QStringLiteral("nome.cognome.lunghissimo@ese") << true;
        QTest::newRow("a note alone") << QByteArray("NOTE:portineria\r\n") << QString() << false;
    }

    void namelessCard()
    {
        QFETCH(QByteArray, lines);
        QFETCH(QString, surname);
        QFETCH(bool, shortened);
        // Each row's lines go into a 3.0 card whose N and FN are empty, so any surname can only
        // come from those lines.
        const QByteArray server = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:x\r\nN:;;;;\r\nFN:\r\n" + lines + "END:VCARD\r\n";
        bool cut = false;
        // cut reports whether a value was shortened to the default sizes; the long e-mail row
        // expects 28 characters to be kept.
        const std::optional<AddressCard> c = CardMerge::toCard(server, CardField::defaultSizes, &cut);
        // When no surname is expected, toCard must refuse the card altogether.
        if (surname.isEmpty()) {
            QVERIFY(!c);
            return;
        }
        QVERIFY(c);
        QCOMPARE((*c)[CardField::Cognome], surname);
        QCOMPARE(cut, shortened);
        // The note is the only edit, so merged must keep the server's empty N rather than write
        // the surname derived for the archive.
        AddressCard noted = *c;
        noted[CardField::Commenti] = QStringLiteral("nota");
        QVERIFY(linesOf(CardMerge::merged(server, noted)).contains("N:;;;;"));
    }

    void newCardHasItsUid()
    {
        AddressCard c;
        c[CardField::Cognome] = QStringLiteral("Neri");
        // The card is built from nothing under the given UID; reading it back must give exactly
        // the card it was built from.
        const QByteArray v = CardMerge::newCard(c, "abc-1");
        QVERIFY(linesOf(v).contains("UID:abc-1"));
        QCOMPARE(CardMerge::toCard(v), c);
    }
};

QTEST_GUILESS_MAIN(TestCardMerge)
#include "tst_cardmerge.moc"
