/*
 * Tests reading and writing of vCards. VCardWriter turns an AddressCard into vCard 4.0 text, with
 * escaping and line folding; VCardReader is given a QIODevice, open() decides whether it is a
 * vCard at all, and next() is then called until it returns false, giving each card with skipped
 * and shortened flags, while error() tells why reading stopped. readAll drives that sequence for
 * every test, and two small devices feed it input too large to hold in memory, or input that fails
 * part way. Round trips check that what the writer makes the reader gives back unchanged.
 */
#include "VCardSamples.h"
#include "addressbook/VCardReader.h"
#include "addressbook/VCardWriter.h"

#include <QBuffer>
#include <QFile>
#include <QStringDecoder>
#include <QTest>

namespace {

// Copies fields in CardField order; entries beyond CardField::Count are ignored and missing ones
// stay as the card's defaults.
AddressCard cardOf(const QStringList& fields)
{
    AddressCard c;
    for (int i = 0; i < CardField::Count && i < fields.size(); ++i)
        c[i] = fields[i];
    return c;
}

// All fields of a card as a list, so two cards can be compared with one QCOMPARE.
QStringList fieldsOf(const AddressCard& c)
{
    return QStringList(c.field.begin(), c.field.end());
}

// All fields empty but the ones given.
QStringList fieldsWith(std::initializer_list<std::pair<int, QString>> given)
{
    // CardField::Count empty strings, one per field.
    QStringList fields(CardField::Count);
    for (const auto& [field, text] : given)
        fields[field] = text;
    return fields;
}

// Every card of a file, or the error that stopped the reading.
struct ReadResult
{
    // False when open() refused the input; cards then stays empty.
    bool opened = false;
    VCardReader::Error error = VCardReader::Error::None;
    QList<VCardReader::Card> cards;
    qint64 bytesRead = 0;
};

// next() is only called once open() succeeded; error and byte count are taken after the loop, so
// they tell where reading stopped.
ReadResult readAll(QIODevice* device)
{
    ReadResult r;
    VCardReader reader(device);
    r.opened = reader.open();
    VCardReader::Card card;
    while (r.opened && reader.next(card))
        r.cards.append(card);
    r.error = reader.error();
    r.bytesRead = reader.bytesRead();
    return r;
}

// The bytes are wrapped in a read-only QBuffer so the same reading path serves literal data.
ReadResult readAll(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return readAll(&buffer);
}

// Turns each LF into CR LF; the input must use bare LF, since an existing CR LF would become CR CR
// LF.
QByteArray crlf(QByteArray text)
{
    return text.replace("\n", "\r\n");
}

// A large file made on the fly: head, `fill` repeated for `size` bytes, then tail.
class GeneratedFile : public QIODevice
{
public:
    GeneratedFile(QByteArray head, char fill, qint64 size, QByteArray tail)
        : m_head(std::move(head))
        , m_fill(fill)
        , m_size(size)
        , m_tail(std::move(tail))
    {
        // Opens itself, so the device can be handed straight to the reader.
        open(QIODevice::ReadOnly);
    }
    // Sequential, so the reader takes it as a stream and cannot seek in it or learn its size.
    bool isSequential() const override { return true; }

protected:
    // Bytes are produced from the position alone: with head "AB", size 3 and tail "Z" the stream
    // is A, B, three fill bytes, Z; a read of 4 gives "AB" and two fill bytes, the next gives the
    // last fill byte and "Z", then 0. Only head and tail are held, so a 100 MB stream costs no
    // memory.
    qint64 readData(char* data, qint64 max) override
    {
        const qint64 total = m_head.size() + m_size + m_tail.size();
        qint64 n = 0;
        while (n < max && m_pos < total) {
            if (m_pos < m_head.size())
                data[n] = m_head[m_pos];
            else if (m_pos < m_head.size() + m_size)
                data[n] = m_fill;
            else
                data[n] = m_tail[m_pos - m_head.size() - m_size];
            ++n;
            ++m_pos;
        }
        return n;
    }
    // Read only: any write fails.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_head;
    char m_fill;
    qint64 m_size;
    QByteArray m_tail;
    // Bytes handed out so far, across all reads.
    qint64 m_pos = 0;
};

// Gives `good` bytes, then fails as a disk that cannot be read.
class FailingFile : public QIODevice
{
public:
    FailingFile(QByteArray good)
        : m_good(std::move(good))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }

protected:
    // Hands out the good bytes in pieces of at most max, then returns -1 on every later read,
    // which QIODevice reports as a read error rather than an end of data.
    qint64 readData(char* data, qint64 max) override
    {
        if (m_pos >= m_good.size())
            return -1;
        const qint64 n = std::min<qint64>(max, m_good.size() - m_pos);
        memcpy(data, m_good.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_good;
    qint64 m_pos = 0;
};

// One whole, valid 3.0 card with surname Neri, used as the good card after bad input.
const QByteArray aCard = crlf("BEGIN:VCARD\nVERSION:3.0\nN:Neri;Luca;;;\nFN:Luca Neri\nEND:VCARD\n");

} // namespace

class TestVCard : public QObject
{
    Q_OBJECT

private slots:
    // Real-world files, each beside a .cards file that lists what the archive makes of them.
    void samples_data() { VCardSamples::addRows(); }

    void samples()
    {
        // Labels in CardField index order, so names[f] labels field f in the printed form.
        static const char* const names[CardField::Count] = {"Cognome",    "Nome",  "Societa", "Indirizzo",
                                                            "CodPostale", "Citta", "Nazione", "Telefono",
                                                            "Fax",        "EMail", "Commenti"};
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const ReadResult r = readAll(&file);
        QVERIFY(r.opened);
        QByteArray got;
        for (const VCardReader::Card& c : r.cards) {
            // One "card" line per card with its flags, then one indented line per non-empty field;
            // newlines in values are written as \n so every field stays on one line.
            got += QByteArray("card") + (c.skipped ? " skipped" : "") + (c.shortened ? " shortened" : "") + '\n';
            for (int f = 0; f < CardField::Count; ++f) {
                if (!c.card[f].isEmpty())
                    got += QByteArray("  ") + names[f] + '=' + c.card[f].toUtf8().replace('\n', "\\n") + '\n';
            }
        }
        VCardSamples::show(got);
        const QByteArray want = VCardSamples::expected(path, "cards");
        // An empty expectation would only match a sample that gave no cards at all.
        QVERIFY(!want.isEmpty());
        QCOMPARE(got, want);
    }

    void writesVersion4()
    {
        const AddressCard c = cardOf({"Rossi", "Maria", "Studio Rossi; Verdi, & C.", "Via Roma 1", "50122", "Firenze",
                                      "Italia", "055 123456", "055 654321", "maria@example.it",
                                      "Prima riga\nC:\\Documenti"});
        // The writer escapes ";", "," and "\" and line breaks with a backslash; FN is given name
        // then surname; ADR puts street, city, postal code and country in the third, fourth, sixth
        // and seventh components, leaving the others empty.
        QCOMPARE(VCardWriter::card(c), QByteArray("BEGIN:VCARD\r\n"
                                                  "VERSION:4.0\r\n"
                                                  "N:Rossi;Maria;;;\r\n"
                                                  "FN:Maria Rossi\r\n"
                                                  "ORG:Studio Rossi\\; Verdi\\, & C.\r\n"
                                                  "ADR:;;Via Roma 1;Firenze;;50122;Italia\r\n"
                                                  "TEL;TYPE=voice:055 123456\r\n"
                                                  "TEL;TYPE=fax:055 654321\r\n"
                                                  "EMAIL:maria@example.it\r\n"
                                                  "NOTE:Prima riga\\nC:\\\\Documenti\r\n"
                                                  "END:VCARD\r\n"));
        // Empty fields are left out; a card without a person's name is known by its company.
        QCOMPARE(VCardWriter::card(cardOf({"", "", "Acme"})), QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nN:;;;;\r\n"
                                                                         "FN:Acme\r\nORG:Acme\r\nEND:VCARD\r\n"));
    }

    // "NOTE:" is 5 octets, so 70 letters make a line of exactly 75, which must stay whole, and 71
    // make 76, which must fold; the multi-byte rows check that a cut never falls inside a
    // character.
    void folding_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("short") << QString("Mario");
        QTest::newRow("exactly 75 octets") << QString(70, QLatin1Char('x'));
        QTest::newRow("76 octets") << QString(71, QLatin1Char('x'));
        QTest::newRow("long ASCII") << QString(500, QLatin1Char('a'));
        QTest::newRow("two-byte letters") << QString(200, QChar(0x00E8));
        QTest::newRow("three-byte signs") << QString(100, QChar(0x20AC));
        QTest::newRow("four-byte pictures") << QString::fromUtf8("x😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀");
    }

    void folding()
    {
        QFETCH(QString, value);
        const QByteArray line = "NOTE:" + VCardWriter::escaped(value);
        const QByteArray out = VCardWriter::folded(line);
        QVERIFY(out.endsWith("\r\n"));
        // Without the final CR LF and split at LF, every piece but the last must still end in CR.
        const QList<QByteArray> pieces = out.chopped(2).split('\n');
        QByteArray unfolded;
        for (int i = 0; i < pieces.size(); ++i) {
            QByteArray piece = pieces[i];
            QVERIFY(piece.endsWith('\r') || i == pieces.size() - 1);
            if (piece.endsWith('\r'))
                piece.chop(1);
            // The 75-octet limit counts the leading blank of a continuation but not its CR LF.
            QVERIFY2(piece.size() <= 75, piece.constData());
            if (i > 0) {
                // A continuation starts with exactly one blank, removed when unfolding, and must
                // carry at least one octet after it.
                QVERIFY(piece.startsWith(' '));
                piece.remove(0, 1);
                QVERIFY(!piece.isEmpty());
            }
            // each piece is whole UTF-8 by itself
            QStringDecoder utf8(QStringDecoder::Utf8);
            const QString text = utf8(piece);
            QVERIFY2(!utf8.hasError(), piece.constData());
            unfolded += piece;
        }
        QCOMPARE(unfolded, line);
        // The writer folds only lines over 75 octets.
        QCOMPARE(pieces.size() > 1, line.size() > 75);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("every field") << QStringList{
            "Rossi",  "Mario",      "Rossi & Figli", "Via Po 12",        "10123",  "Torino",
            "Italia", "011/123456", "011-654321",    "mario@example.it", "Cliente"};
        QTest::newRow("accents and quotes")
            << QStringList{"D'Alò", "Niccolò",  "Caffè \"Il Più\"",          "Località Sàntu",
                           "09170", "Oristano", "Città del Vaticano",        "",
                           "",      "",         "Disse: \"È tardi\"\n'così'"};
        QTest::newRow("separators in notes") << fieldsWith(
            {{CardField::Cognome, "Verdi"},
             {CardField::Commenti, "uno; due, tre\\quattro\n\nriga dopo una vuota;\n,\\n non è un a capo"}});
        QTest::newRow("long note folded") << fieldsWith(
            {{CardField::Cognome, "Bianchi"},
             {CardField::Nome, "Anna"},
             {CardField::Commenti, QString::fromUtf8("Perché 😀 ").repeated(60) + "\n" + QString(300, QChar(0x00E0))}});
        QTest::newRow("company only") << fieldsWith({{CardField::Societa, "Acme S.p.A."}});
        QTest::newRow("name only") << fieldsWith({{CardField::Nome, "Luca"}});
        QTest::newRow("blanks at the ends")
            << fieldsWith({{CardField::Cognome, " Neri "}, {CardField::Nome, "Luca"}, {CardField::Commenti, " "}});
        // Surname and most fields at 28 characters, postal code at 5, phone and fax at 20; since
        // roundTrip requires no card to be shortened, these sizes must fit.
        QTest::newRow("fields at full size") << QStringList{QString(28, QChar(0x00F9)),
                                                            QString(28, 'n'),
                                                            QString(28, ';'),
                                                            QString(28, ','),
                                                            "12345",
                                                            QString(28, '\\'),
                                                            QString(28, 'z'),
                                                            QString(20, '9'),
                                                            QString(20, '8'),
                                                            QString(28, 'e'),
                                                            ""};
    }

    void roundTrip()
    {
        QFETCH(QStringList, fields);
        const AddressCard card = cardOf(fields);
        // Two copies back to back check that reading resumes after END and that both come out the
        // same.
        const ReadResult r = readAll(VCardWriter::card(card) + VCardWriter::card(card));
        QVERIFY(r.opened);
        QCOMPARE(r.cards.size(), 2);
        for (const VCardReader::Card& read : r.cards) {
            QVERIFY(!read.skipped);
            QVERIFY(!read.shortened);
            QCOMPARE(fieldsOf(read.card), fieldsOf(card));
        }
    }

    void readsProgramsForms_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("fields");

        // The street's quoted-printable line break becomes ", " in the one-line address, the
        // region is dropped, and the "=" at the end of the note's line joins the next physical
        // line to it.
        QTest::newRow("2.1, Windows-1252, quoted-printable")
            << crlf("BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=Windows-1252:Bianchi;Niccol\xF2\n"
                    "FN;CHARSET=Windows-1252:Niccol\xF2 Bianchi\nORG:Ferramenta Bianchi\n"
                    "TEL;WORK;VOICE:02 1234567\nTEL;WORK;FAX:02 7654321\n"
                    "ADR;WORK;ENCODING=QUOTED-PRINTABLE;CHARSET=Windows-1252:;;Via Garibaldi 3=0D=0AScala B;Cant=F9;"
                    "MI;20063;Italia\nEMAIL;PREF;INTERNET:n.bianchi@example.it\n"
                    "NOTE;ENCODING=QUOTED-PRINTABLE:Cliente dal 2019 =E2=82=AC=0D=0A=\nPaga a 30 giorni\nEND:VCARD\n")
            << QStringList{"Bianchi",
                           "Niccolò",
                           "Ferramenta Bianchi",
                           "Via Garibaldi 3, Scala B",
                           "20063",
                           "Cantù",
                           "Italia",
                           "02 1234567",
                           "02 7654321",
                           "n.bianchi@example.it",
                           "Cliente dal 2019 €\nPaga a 30 giorni"};
        // With neither number preferred, the home number is kept over the mobile.
        QTest::newRow("2.1, UTF-8 quoted-printable, home before mobile")
            << crlf("BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:D=C3=A8llo;Lucia;;;\n"
                    "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Lucia D=C3=A8llo\nTEL;CELL:+39 333 1234567\n"
                    "TEL;HOME:06 5551234\nEMAIL;HOME:lucia@example.org\nEND:VCARD\n")
            << QStringList{"Dèllo", "Lucia", "", "", "", "", "", "06 5551234", "", "lucia@example.org", ""};
        QTest::newRow("2.1, plain 8-bit Latin-1, blank kept in folding")
            << crlf("BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=ISO-8859-1:Ferr\xE0;Ren\xE9\nNOTE:prima parte\n"
                    " seconda parte\nEND:VCARD\n")
            << QStringList{"Ferrà", "René", "", "", "", "", "", "", "", "", "prima parte seconda parte"};
        // Group prefixes are ignored, the middle name joins the given name, the title and the
        // second ORG part are dropped, preferred numbers and addresses are taken, and the folded
        // note loses its leading blank, unlike the 2.1 row above; the photo is not used.
        QTest::newRow("3.0, grouped items, escapes, folded, photo")
            << crlf("BEGIN:VCARD\nVERSION:3.0\nPRODID:-//Esempio//Rubrica 1.0//IT\nN:Rossi;Maria;Grazia;Dott.;\n"
                    "FN:Dott. Maria Grazia Rossi\nORG:Studio Rossi\\, Verdi & C.;Amministrazione\n"
                    "item1.TEL;type=pref:+39 055 123456\nitem2.TEL;type=WORK;type=FAX:+39 055 654321\n"
                    "item3.ADR;type=HOME;type=pref:;;Piazza della Signoria 1;Firenze;FI;50122;Italia\n"
                    "item3.X-ABADR:it\nEMAIL;type=INTERNET;type=WORK:studio@example.com\n"
                    "item4.EMAIL;type=INTERNET;type=pref:maria.rossi@example.com\n"
                    "NOTE:Riunione il lun\n ed\xC3\xAC\\; portare i documenti\\nSecondo piano\n"
                    "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBkSEw8U\n"
                    " HRofHh0aHBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL/2wBDAQkJCQwLDBgNDRgy\nEND:VCARD\n")
            << QStringList{"Rossi",
                           "Maria Grazia",
                           "Studio Rossi, Verdi & C.",
                           "Piazza della Signoria 1",
                           "50122",
                           "Firenze",
                           "Italia",
                           "+39 055 123456",
                           "+39 055 654321",
                           "maria.rossi@example.com",
                           "Riunione il lunedì; portare i documenti\nSecondo piano"};
        // The "tel:" scheme is stripped, PREF=1 beats PREF=2, and a quoted LABEL with a colon
        // inside does not end the parameters.
        QTest::newRow("4.0, URIs, quoted parameter, the most preferred number")
            << crlf("BEGIN:VCARD\nVERSION:4.0\nFN:Jean-Luc Dupont\nN:Dupont;Jean-Luc;;;\n"
                    "TEL;VALUE=uri;TYPE=cell;PREF=1:tel:+33-6-12-34-56-78\n"
                    "TEL;VALUE=uri;TYPE=\"voice,work\";PREF=2:tel:+33-1-23-45-67-89\n"
                    "EMAIL;TYPE=work:jl.dupont@example.fr\n"
                    "ADR;TYPE=work;LABEL=\"Sede: 12 rue de la Paix\\n75002 Paris\":;;12 rue de la Paix;Paris;;75002;"
                    "France\nEND:VCARD\n")
            << QStringList{"Dupont", "Jean-Luc",          "", "12 rue de la Paix",    "75002", "Paris",
                           "France", "+33-6-12-34-56-78", "", "jl.dupont@example.fr", ""};
        // A preferred mobile beats the home number that comes first.
        QTest::newRow("2.1, a preferred mobile before home")
            << crlf("BEGIN:VCARD\nVERSION:2.1\nN:Galli;Piero\nTEL;HOME:06 5551234\nTEL;CELL;PREF:+39 347 1112223\n"
                    "TEL;WORK:06 5559999\nEND:VCARD\n")
            << QStringList{"Galli", "Piero", "", "", "", "", "", "+39 347 1112223", "", "", ""};
        QTest::newRow("3.0 of a phone, type=pref on the mobile")
            << crlf("BEGIN:VCARD\nVERSION:3.0\nN:Sala;Irene;;;\nFN:Irene Sala\n"
                    "TEL;type=WORK;type=VOICE:02 3334444\nTEL;type=CELL;type=VOICE;type=pref:+39 340 5556667\n"
                    "TEL;type=HOME;type=VOICE:02 1112222\nEND:VCARD\n")
            << QStringList{"Sala", "Irene", "", "", "", "", "", "+39 340 5556667", "", "", ""};
        // Of two mobiles the one with PREF=1 is kept; the pager is not.
        QTest::newRow("4.0, only a mobile, the preferred one")
            << crlf("BEGIN:VCARD\nVERSION:4.0\nFN:Ugo Neri\nN:Neri;Ugo;;;\nTEL;TYPE=cell:333 1\n"
                    "TEL;TYPE=cell;PREF=1:333 2\nTEL;TYPE=pager:333 3\nEND:VCARD\n")
            << QStringList{"Neri", "Ugo", "", "", "", "", "", "333 2", "", "", ""};
        // With no N, the last word of FN is the surname and the rest the given name.
        QTest::newRow("no N: the formatted name is split")
            << crlf("BEGIN:VCARD\nVERSION:3.0\nFN:Anna Maria Verdi\nEND:VCARD\n")
            << QStringList{"Verdi", "Anna Maria", "", "", "", "", "", "", "", "", ""};
        QTest::newRow("empty N, one word") << crlf("BEGIN:VCARD\nVERSION:3.0\nN:;;;;\nFN:Gianni\nEND:VCARD\n")
                                           << QStringList{"Gianni", "", "", "", "", "", "", "", "", "", ""};
        // A company card's FN is not split into a person's name, and the empty second ORG part is
        // dropped.
        QTest::newRow("company card") << crlf(
            "BEGIN:VCARD\nVERSION:3.0\nN:;;;;\nFN:Acme S.p.A.\nORG:Acme S.p.A.;\nX-ABShowAs:COMPANY\n"
            "END:VCARD\n") << QStringList{"", "", "Acme S.p.A.", "", "", "", "", "", "", "", ""};
        // The byte order mark is skipped, bare LF ends lines, and keywords are matched in small
        // letters too.
        QTest::newRow("byte order mark, LF, small letters")
            << QByteArray("\xEF\xBB\xBF"
                          "begin:vcard\nversion:3.0\nn:Neri;Luca\ntel:0471 1\nend:vcard\n")
            << QStringList{"Neri", "Luca", "", "", "", "", "", "0471 1", "", "", ""};
        // The FF FE mark followed by the QString's own UTF-16 units.
        QTest::newRow("UTF-16 with byte order mark") << [] {
            const QString text = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lòi;Zoë\r\nEND:VCARD\r\n";
            QByteArray bytes("\xFF\xFE", 2);
            bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
            return bytes;
        }() << QStringList{"Lòi", "Zoë", "", "", "", "", "", "", "", "", ""};
        // Letters with combining accents come out as single composed letters.
        QTest::newRow("UTF-8 without charset, decomposed accents made whole")
            << crlf("BEGIN:VCARD\nVERSION:3.0\nN:Citta\xCC\x80;Jose\xCC\x81\nEND:VCARD\n")
            << QStringList{"Città", "José", "", "", "", "", "", "", "", "", ""};
        // Bytes that are not UTF-8 and have no charset are read as Windows-1252, quote marks
        // included.
        QTest::newRow("8-bit without charset is Windows-1252")
            << crlf("BEGIN:VCARD\nVERSION:2.1\nN:Perch\xE9;\x93Nino\x94\nEND:VCARD\n")
            << QStringList{"Perché", "“Nino”", "", "", "", "", "", "", "", "", ""};
        // Controls are dropped from every field; a tab becomes a blank in the name but is kept in
        // the note.
        QTest::newRow("control characters dropped, tabs made blanks")
            << crlf("BEGIN:VCARD\nVERSION:3.0\nN:Ne\x01ri;Lu\tca\nNOTE:a\tb\x7F\nEND:VCARD\n")
            << QStringList{"Neri", "Lu ca", "", "", "", "", "", "", "", "", "a\tb"};
    }

    // Every row is exactly one card, read with no error and neither flag set.
    void readsProgramsForms()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, fields);
        const ReadResult r = readAll(file);
        QVERIFY(r.opened);
        QCOMPARE(r.error, VCardReader::Error::None);
        QCOMPARE(r.cards.size(), 1);
        QVERIFY(!r.cards[0].skipped);
        QVERIFY(!r.cards[0].shortened);
        QCOMPARE(fieldsOf(r.cards[0].card), fields);
    }

    // The surname holds 28 characters: 27 "A" plus one letter fill it, and whatever follows is
    // cut.
    void shortensToFieldSizes_data()
    {
        QTest::addColumn<QByteArray>("nLine");
        QTest::addColumn<QString>("surname");
        const QByteArray a27(27, 'A');
        QTest::newRow("fits") << "N:" + QByteArray(28, 'A') << QString(28, 'A');
        QTest::newRow("accent at the edge") << "N:" + a27 + "\xC3\xA8xyz" << QString(a27) + QChar(0xE8);
        QTest::newRow("picture at the edge")
            << "N:" + a27 + "\xF0\x9F\x98\x80xyz" << QString(a27) + QString::fromUtf8("\xF0\x9F\x98\x80");
        // "q" with its combining mark counts as one character, so both are kept as the 28th.
        QTest::newRow("letter with a mark at the edge")
            << "N:" + a27 + "q\xCC\x81xyz" << QString(a27) + QString::fromUtf8("q\xCC\x81");
        // The cut counts decoded characters: 30 letters of two UTF-8 bytes each become 28 letters,
        // not 14.
        QTest::newRow("quoted-printable, cut in characters")
            << "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:" + QByteArray("=C3=A0").repeated(30)
            << QString(28, QChar(0xE0));
        // Counted as a person counts them: a picture, or a letter with its mark, is one.
        QTest::newRow("pictures, one each")
            << "N:" + QByteArray("\xF0\x9F\x98\x80").repeated(30) << QString::fromUtf8("\xF0\x9F\x98\x80").repeated(28);
        QTest::newRow("letters with a mark, one each")
            << "N:" + QByteArray("q\xCC\x81").repeated(30) << QString::fromUtf8("q\xCC\x81").repeated(28);
        // The first 28 characters end in "II, "; the trailing comma and blank are dropped, leaving
        // 26.
        QTest::newRow("comma and blank at the cut")
            << QByteArray("N:Corso Vittorio Emanuele II\\, 45;") << "Corso Vittorio Emanuele II";
        // 25 "A" and " - " make 28; the dash and its blanks are dropped.
        QTest::newRow("dash between blanks at the cut")
            << QByteArray(25, 'A').prepend("N:") + " - Bianchi" << QString(25, 'A');
        // 26 "A" and " (" make 28; the blank and the opening bracket are dropped.
        QTest::newRow("opening bracket at the cut")
            << QByteArray(26, 'A').prepend("N:") + " (Bianchi)" << QString(26, 'A');
        // 27 "A" and the no-break space make 28; the space is dropped.
        QTest::newRow("no-break space at the cut") << QByteArray(27, 'A').prepend("N:")
                                                          + "\xC2\xA0"
                                                            "Bianchi"
                                                   << QString(27, 'A');
        QTest::newRow("a full stop is kept")
            << QByteArray(27, 'A').prepend("N:") + ".Bianchi" << QString(27, 'A') + '.';
    }

    void shortensToFieldSizes()
    {
        QFETCH(QByteArray, nLine);
        QFETCH(QString, surname);
        // The postal code 201001 has six characters and is cut to five, so every row sets
        // shortened.
        const ReadResult r = readAll("BEGIN:VCARD\r\nVERSION:3.0\r\n" + nLine
                                     + "\r\nADR:;;;;;201001;\r\nEND:VCARD\r\n");
        QCOMPARE(r.cards.size(), 1);
        QCOMPARE(r.cards[0].card[CardField::Cognome], surname);
        QCOMPARE(r.cards[0].card[CardField::CodPostale], QString("20100"));
        QVERIFY(r.cards[0].shortened); // the postal code always is
        QVERIFY(!r.cards[0].skipped);
    }

    void skipsBrokenCards()
    {
        // Junk between cards, a card with no name, a card without END, a card cut off by the end of the file.
        const QByteArray file = crlf("BEGIN:VCARD\nVERSION:3.0\nN:Uno;\nEND:VCARD\n"
                                     "\nqualcosa che non e' una scheda\n"
                                     "BEGIN:VCARD\nVERSION:3.0\nTEL:123\nEMAIL:x@example.it\nEND:VCARD\n"
                                     "BEGIN:VCARD\nVERSION:3.0\nN:Due;\n"
                                     "BEGIN:VCARD\nVERSION:3.0\nN:Tre;\nEND:VCARD\n"
                                     "BEGIN:VCARD\nVERSION:3.0\nN:Quattro;\n");
        // One entry per BEGIN, five in all: the junk line gives none, a card without a name is
        // skipped, "Due" is skipped where the next BEGIN starts, and "Quattro" is skipped at the
        // end of the file.
        const ReadResult r = readAll(file);
        QVERIFY(r.opened);
        QCOMPARE(r.error, VCardReader::Error::None);
        QList<bool> skipped;
        QStringList names;
        for (const auto& c : r.cards) {
            skipped.append(c.skipped);
            if (!c.skipped)
                names.append(c.card[CardField::Cognome]);
        }
        QCOMPARE(skipped, (QList<bool>{false, true, true, false, true}));
        QCOMPARE(names, (QStringList{"Uno", "Tre"}));
    }

    void refusesOtherFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("only blank lines") << QByteArray("\r\n\r\n  \n");
        // A file whose first line is not BEGIN:VCARD is refused even though a card follows.
        QTest::newRow("plain text") << QByteArray("Lista della spesa\nBEGIN:VCARD\nN:Neri\nEND:VCARD\n");
        QTest::newRow("calendar") << crlf("BEGIN:VCALENDAR\nVERSION:2.0\nEND:VCALENDAR\n");
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10", 20);
        // open() refuses it even though a whole card comes first.
        QTest::newRow("binary after a vCard beginning") << aCard + QByteArray("\0\x01\x02\x03", 4);
    }

    void refusesOtherFiles()
    {
        QFETCH(QByteArray, file);
        const ReadResult r = readAll(file);
        QVERIFY(!r.opened);
        QCOMPARE(r.error, VCardReader::Error::NotVCard);
        QVERIFY(r.cards.isEmpty());
    }

    void longLines_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("cardKept");
        const QByteArray start = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lungo;\r\n";
        // A note of MaxLine bytes after "NOTE:" passes the line limit and takes its card with it.
        QTest::newRow("1 MB note") << start + "NOTE:" << qint64(VCardReader::MaxLine) << false;
        // The first physical line is short, so the limit applies to the line after unfolding.
        QTest::newRow("1 MB note, folded") << start + "NOTE:\r\n " << qint64(VCardReader::MaxLine) << false;
        // An unused photo line is dropped alone and its card kept.
        QTest::newRow("1 MB picture, not used") << start + "PHOTO;ENCODING=b:" << qint64(VCardReader::MaxLine) << true;
        QTest::newRow("100 MB note") << start + "item1.NOTE:" << qint64(100) * 1024 * 1024 << false;
    }

    void longLines()
    {
        // The long line is skipped with its card (or alone, when we do not use it); the next card is read.
        QFETCH(QByteArray, head);
        QFETCH(qint64, size);
        QFETCH(bool, cardKept);
        // The tail ends the long line and its card, then one good card follows.
        GeneratedFile file(head, 'x', size, "\r\nEND:VCARD\r\n" + aCard);
        const ReadResult r = readAll(&file);
        QVERIFY(r.opened);
        QCOMPARE(r.error, VCardReader::Error::None);
        // Exactly two entries: the long card, skipped or kept, and the Neri card after it.
        QCOMPARE(r.cards.size(), 2);
        QCOMPARE(r.cards[0].skipped, !cardKept);
        if (cardKept)
            QCOMPARE(r.cards[0].card[CardField::Cognome], QString("Lungo"));
        QVERIFY(!r.cards[1].skipped);
        QCOMPARE(r.cards[1].card[CardField::Cognome], QString("Neri"));
    }

    void hugeFirstLineIsNotVCard()
    {
        // A first line of 100 MB with no BEGIN:VCARD makes open() refuse the input.
        GeneratedFile file("", 'x', qint64(100) * 1024 * 1024, "\r\n" + aCard);
        const ReadResult r = readAll(&file);
        QVERIFY(!r.opened);
        QCOMPARE(r.error, VCardReader::Error::NotVCard);
    }

    void readErrorStops()
    {
        // A device that fails in the middle of a card: the cut card is not given as a card of
        // its own, and the error is told.
        FailingFile file(aCard.repeated(2000) + "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Cin");
        const ReadResult r = readAll(&file);
        QVERIFY(r.opened);
        QCOMPARE(r.error, VCardReader::Error::ReadError);
        // The 2000 whole cards are given; the cut card is not.
        QCOMPARE(r.cards.size(), 2000);
    }
};

QTEST_GUILESS_MAIN(TestVCard)
#include "tst_vcard.moc"
