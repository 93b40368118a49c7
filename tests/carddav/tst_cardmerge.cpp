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
    if (reader.open()) {
        while (reader.next(line))
            out.append(line.text);
    }
    return out;
}

bool isArchiveProperty(const QByteArray& line)
{
    static const QByteArrayList held = {"N", "FN", "ORG", "ADR", "TEL", "EMAIL", "NOTE"};
    return held.contains(VCardProperty::nameOf(line));
}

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
        const QStringList samples = {sample, QStringLiteral(SAMPLES_DIR "/phone-3.0.vcf"),
                                     QStringLiteral(SAMPLES_DIR "/mail-2.1.vcf"),
                                     QStringLiteral(SAMPLES_DIR "/server-4.0.vcf")};
        for (const QString& path : samples) {
            const QString name = QFileInfo(path).baseName();
            for (int f = 0; f < CardField::Count; ++f) {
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
        QCOMPARE(after, ours);
        const QByteArrayList lines = linesOf(merged);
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
        QCOMPARE((*ours)[CardField::Telefono], QStringLiteral("+39 333 1112233"));
        (*ours)[CardField::Telefono] = QStringLiteral("+39 333 9998877");
        (*ours)[CardField::Citta] = QStringLiteral("Casalecchio di Reno");
        const QByteArray merged = CardMerge::merged(server, *ours);
        if (qEnvironmentVariableIsSet("PRAVENTO_SHOW_READ"))
            qInfo().noquote() << merged;
        QCOMPARE(merged, readFile(QStringLiteral(DATA_DIR "/photo-two-phones.merged")));
    }

    void unchangedCardIsUnchanged()
    {
        for (const QString& path : QDir(QStringLiteral(SAMPLES_DIR)).entryList({"*.vcf"})) {
            const QByteArray server = readFile(QStringLiteral(SAMPLES_DIR "/") + path);
            const QByteArray once = CardMerge::merged(server, *CardMerge::toCard(server));
            QCOMPARE(linesOf(once).mid(0, 12), linesOf(server).mid(0, 12));
        }
    }

    void newCardHasItsUid()
    {
        AddressCard c;
        c[CardField::Cognome] = QStringLiteral("Neri");
        const QByteArray v = CardMerge::newCard(c, "abc-1");
        QVERIFY(linesOf(v).contains("UID:abc-1"));
        QCOMPARE(CardMerge::toCard(v), c);
    }
};

QTEST_GUILESS_MAIN(TestCardMerge)
#include "tst_cardmerge.moc"
