/*
 * Checks TextCipher against fixed digests, fixed enciphered texts and a plain reference loop,
 * stepByStep, which advances the generator once per alphabet byte. The checks cover the alphabet
 * table, the 64-step cycle of the keystream, when the generator steps, default and kept keys,
 * block-by-block enciphering and the independence of Processo calls. m_pass is the only state a
 * test object holds, and each TextCipher it builds uses that pass. main runs the whole class with
 * the byte loop, then once more with the wide pass if the processor offers it, and returns the
 * summed failure count.
 */
#include "TestFiles.h"
#include "cipher/TextCipher.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTest>

namespace {

// The cipher pass written out step by step, one generator step per alphabet byte, to
// check the table-driven pass against.
QByteArray stepByStep(QByteArray text, Generatore& g)
{
    for (char& ch : text) {
        // A byte outside the 64-symbol alphabet gives a negative index and is skipped before the
        // generator steps, so it neither changes nor uses the keystream.
        const int x = alphabetIndex(static_cast<unsigned char>(ch));
        if (x < 0)
            continue;
        // Linear congruential step kept in 0..32767; with state 1, multiplier 5 and increment 3
        // the new state is 8.
        g.Stato = (g.Stato * g.Moltiplicatore + g.Incremento) % 32768;
        // The low six bits of the new state are XORed with the index, so the result stays in
        // 0..63; state 8 turns 'a' (index 38) into index 46, which is 'i'. The same keystream
        // applied twice restores the text.
        ch = static_cast<char>(alphabetSymbol(x ^ (g.Stato & 63)));
    }
    return text;
}

// All 256 byte values in order, so every alphabet and non-alphabet code occurs once.
QByteArray allBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(static_cast<char>(i));
    return bytes;
}

// Mostly alphabet bytes, as in a text, with blanks and line ends among them.
QByteArray textLines(qsizetype size, quint32 seed)
{
    // sizeof counts the terminating NUL, hence the minus one below; the three blanks make spaces
    // more frequent than any other sign.
    static constexpr char Signs[] = "0123456789?@ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz   .,\r\n";
    // Seeded, so the same size and seed always give the same text.
    QRandomGenerator random(seed);
    QByteArray text(size, Qt::Uninitialized);
    for (char& ch : text)
        ch = Signs[random.bounded(int(sizeof Signs - 1))];
    return text;
}

// The text is taken by value, so the caller's array stays plain.
QByteArray enciphered(QByteArray text, QByteArrayView password, TextCipher::Pass pass)
{
    TextCipher cipher(pass);
    cipher.Processo(text, password);
    return text;
}

} // namespace

// Runs once over the byte loop and once over the wide pass, where the processor has it.
class TestTextCipher : public QObject
{
    Q_OBJECT

    TextCipher::Pass m_pass;

public:
    // True selects the widest pass, false the byte loop.
    explicit TestTextCipher(bool wide)
        : m_pass(wide ? TextCipher::Pass::Widest : TextCipher::Pass::Bytes)
    {
    }

private slots:
    // Logged so the two runs can be told apart in the output.
    void initTestCase() { qInfo(m_pass == TextCipher::Pass::Widest ? "wide pass" : "byte loop"); }

    // These digests are written in every encoded file: a change here breaks old files.
    void digestIsFixed_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("digest");
        QTest::newRow("empty") << QByteArray() << QByteArray("7E77927D");
        QTest::newRow("one letter") << QByteArray("a") << QByteArray("BF28CE7A");
        QTest::newRow("word") << QByteArray("segreto") << QByteArray("0607222E");
        QTest::newRow("case counts") << QByteArray("Segreto") << QByteArray("0776BB1B");
        QTest::newRow("leading zeros kept") << QByteArray("password123") << QByteArray("2955565E");
        // The explicit length keeps the trailing NUL in the password.
        QTest::newRow("bytes above 127 and NUL") << QByteArray("\xe8\xe0\xf9 \xff\x00", 6) << QByteArray("E2119729");
    }
    void digestIsFixed()
    {
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, digest);
        // ImprontaPassword must give exactly these eight characters.
        QCOMPARE(ImprontaPassword(password), digest);
    }

    // The enciphered form of a text under a password is the file format itself.
    void encipheredTextIsFixed_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("letter with line end, NUL and accent")
            << QByteArray("Caro Mario,\r\nla riunione \xe8 alle 10:30 [sala B].\0Fine?@", 50) << QByteArray("segreto")
            << QByteArray("MPb@ WLXxe,\r\nIy EgXjJGy? \xe8 dvkC Wi:qc [DoM? 6].\0bn3pEO", 50);
        // The first 64 letters all differ and the 65th repeats the first, because the low six bits
        // of the state run through all 64 values before repeating.
        QTest::newRow("65 equal letters")
            << QByteArray(65, 'a') << QByteArray("segreto")
            << QByteArray("kPqNQLmps3y1YzuR0f6dgb258HCFoD?hEvKtwrGJMXSV4TOxU@a9A7WZcnilIjeBk");
    }
    void encipheredTextIsFixed()
    {
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, expected);
        QCOMPARE(enciphered(plain, password, m_pass), expected);
        // Enciphering the expected text again must give back the plain text, since the same
        // keystream is XORed in.
        QCOMPARE(enciphered(expected, password, m_pass), plain);
    }

    void properties_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("password");
        QTest::newRow("empty text") << QByteArray() << QByteArray("segreto");
        // Explicit length of 12 so the embedded NUL is part of the text.
        QTest::newRow("no alphabet byte") << QByteArray(" :;[]\r\n\x00\xe8\xff{}", 12) << QByteArray("segreto");
        QTest::newRow("every byte 0-255") << allBytes() << QByteArray("Zz9");
        // A 300-byte password of a byte above 127.
        QTest::newRow("every byte, long password") << allBytes().repeated(5) << QByteArray(300, '\xfe');
        QTest::newRow("random megabyte") << randomBytes(1 << 20, 7) << QByteArray("password123");
        QTest::newRow("empty password") << allBytes() << QByteArray();
        // An odd length is no multiple of any power-of-two width, so some bytes are left after the
        // last full group.
        QTest::newRow("text lines, odd length") << textLines(100003, 5) << QByteArray("segreto");
    }
    // Same length, every byte outside the alphabet in its place, alphabet onto alphabet,
    // the text back after a second pass, and the same bytes as the step-by-step pass.
    void properties()
    {
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, password);
        const QByteArray cipherText = enciphered(plain, password, m_pass);
        QCOMPARE(cipherText.size(), plain.size());
        for (qsizetype i = 0; i < plain.size(); ++i) {
            // Index test per byte: membership in the alphabet must be the same before and after.
            const bool inAlphabet = alphabetIndex(static_cast<unsigned char>(plain[i])) >= 0;
            QCOMPARE(alphabetIndex(static_cast<unsigned char>(cipherText[i])) >= 0, inAlphabet);
            if (!inAlphabet)
                QCOMPARE(cipherText[i], plain[i]);
        }
        QCOMPARE(enciphered(cipherText, password, m_pass), plain);

        // With an empty text CifraTesto only loads the seed and keys, since the generator steps
        // only on alphabet bytes. The generator read back is therefore the starting state that
        // stepByStep must replay to match Processo.
        const KeyValues k = keyValues(password);
        TextCipher set(m_pass);
        QByteArray none;
        set.CifraTesto(none, k.seed, k.multiplierKey, k.incrementKey);
        Generatore g = set.generatore();
        QCOMPARE(stepByStep(plain, g), cipherText);
    }

    void alphabetTable_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("index");
        // Digits take 0..9, '?' and '@' take 10 and 11, 'A'..'Z' take 12..37 and 'a'..'z' take
        // 38..63.
        QTest::newRow("0") << 48 << 0;
        QTest::newRow("9") << 57 << 9;
        QTest::newRow("?") << 63 << 10;
        QTest::newRow("@") << 64 << 11;
        QTest::newRow("Z") << 90 << 37;
        QTest::newRow("a") << 97 << 38;
        QTest::newRow("z") << 122 << 63;
        // The codes just outside each run have no index.
        QTest::newRow("colon") << 58 << -1;
        QTest::newRow(">") << 62 << -1;
        QTest::newRow("[") << 91 << -1;
        QTest::newRow("backquote") << 96 << -1;
        QTest::newRow("{") << 123 << -1;
        QTest::newRow("e grave") << 0xe8 << -1;
    }
    void alphabetTable()
    {
        QFETCH(int, code);
        QFETCH(int, index);
        QCOMPARE(alphabetIndex(static_cast<unsigned char>(code)), index);
        // The reverse lookup is checked only for codes that have an index.
        if (index >= 0)
            QCOMPARE(int(alphabetSymbol(index)), code);
    }

    void sixtyFourEqualLettersAllDiffer_data()
    {
        QTest::addColumn<char>("letter");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<bool>("spaced"); // spaces between the letters change nothing
        QTest::newRow("digit") << '0' << QByteArray("segreto") << false;
        QTest::newRow("at sign") << '@' << QByteArray("x") << false;
        QTest::newRow("small letter, spaces between") << 'q' << QByteArray("Una password lunga") << true;
    }
    void sixtyFourEqualLettersAllDiffer()
    {
        QFETCH(char, letter);
        QFETCH(QByteArray, password);
        QFETCH(bool, spaced);
        QByteArray plain;
        for (int i = 0; i < 65; ++i)
            plain += QByteArray(1, letter) + QByteArray(spaced ? i % 3 : 0, ' ');
        QByteArray letters;
        for (char ch : enciphered(plain, password, m_pass))
            if (ch != ' ')
                letters += ch;
        QCOMPARE(letters.size(), 65);
        QCOMPARE(QSet<char>(letters.begin(), letters.begin() + 64).size(), 64);
        QCOMPARE(letters[64], letters[0]);
        // Removing the spaces must give the same letters as the unspaced text, since spaces do not
        // step the generator.
        QCOMPARE(letters, enciphered(QByteArray(65, letter), password, m_pass));
    }

    // A text without alphabet bytes leaves the generator where it was.
    void generatorStepsOnlyOnAlphabetBytes()
    {
        TextCipher cipher(m_pass);
        QByteArray text(" :;\r\n\xe8", 6);
        cipher.CifraTesto(text, 1234, 10, 20);
        // With no alphabet byte the seed stays the state unchanged.
        QCOMPARE(cipher.generatore().Stato, 1234);
    }

    // Keys not given keep the generator's fields, or set the defaults while they are zero.
    void optionalKeys()
    {
        TextCipher fresh(m_pass);
        QByteArray text("abc");
        // No keys given to a fresh cipher, so the defaults are set.
        fresh.CifraTesto(text);
        QCOMPARE(fresh.generatore().Moltiplicatore, CipherConstants::DefaultMultiplier);
        QCOMPARE(fresh.generatore().Incremento, CipherConstants::DefaultIncrement);
        Generatore g;
        g.Moltiplicatore = CipherConstants::DefaultMultiplier;
        g.Incremento = CipherConstants::DefaultIncrement;
        QCOMPARE(text, stepByStep("abc", g));

        TextCipher keyed(m_pass);
        QByteArray first("Hello");
        keyed.CifraTesto(first, 100, 4000, 3000);
        // Both given keys are even, yet the multiplier comes out as 1 mod 4 and the increment as
        // odd, which are the conditions for a full period of 32768 modulo a power of two.
        QCOMPARE(keyed.generatore().Moltiplicatore % 4, 1);
        QCOMPARE(keyed.generatore().Incremento % 2, 1);
        const Generatore before = keyed.generatore();
        QByteArray more("World");
        keyed.CifraTesto(more, 7); // new seed, multiplier and increment kept
        QCOMPARE(keyed.generatore().Moltiplicatore, before.Moltiplicatore);
        QCOMPARE(keyed.generatore().Incremento, before.Incremento);
        Generatore expected = before;
        // stepByStep takes the generator by reference, so after the call expected.Stato holds the
        // state after "World" and can be compared with the cipher's.
        expected.Stato = 7;
        QCOMPARE(more, stepByStep("World", expected));
        QCOMPARE(keyed.generatore().Stato, expected.Stato);
    }

    // A long text enciphered block after block gives the same bytes as in one piece.
    void blocksContinueTheKeystream_data()
    {
        QTest::addColumn<QList<int>>("cuts");
        QTest::newRow("one block") << QList<int>{};
        // Cuts well inside the 64-step cycle.
        QTest::newRow("inside the 64 cycle") << QList<int>{1, 2, 3, 100, 1000};
        QTest::newRow("uneven blocks") << QList<int>{65536, 70000, 200003};
    }
    void blocksContinueTheKeystream()
    {
        QFETCH(QList<int>, cuts);
        const QByteArray plain = randomBytes(300000, 11);
        const QByteArray whole = enciphered(plain, "segreto", m_pass);
        QByteArray pieces = plain;
        TextCipher cipher(m_pass);
        int start = 0;
        // The last cut is the full size, so the final block reaches the end of the text.
        cuts.append(int(plain.size()));
        for (int cut : cuts) {
            // Only the first block goes through Processo with the password. Later blocks use
            // CifraTesto without keys, which keeps the generator where the previous block left it.
            if (start == 0)
                cipher.Processo(pieces.data(), cut, "segreto");
            else
                cipher.CifraTesto(pieces.data() + start, cut - start);
            start = cut;
        }
        QCOMPARE(pieces, whole);
    }

    // Processo depends on the password and the text only, never on earlier calls.
    void processoForgetsEarlierCalls()
    {
        TextCipher cipher(m_pass);
        QByteArray a("Stesso testo 123"), b = a, other("altro testo");
        cipher.Processo(a, "segreto");
        // A different password and text in between must not change the result for b.
        cipher.Processo(other, "diversa");
        cipher.Processo(b, "segreto");
        QCOMPARE(a, b);
    }
};

int main(int argc, char** argv)
{
    TestTextCipher byteLoop(false);
    // Failure counts are summed, so a failure in either run gives a nonzero exit status.
    int failed = QTest::qExec(&byteLoop, argc, argv);
    if (TextCipher::widePassAvailable()) {
        TestTextCipher wide(true);
        failed += QTest::qExec(&wide, argc, argv);
    } else {
        qInfo("this processor has no wide pass: the byte loop alone was checked");
    }
    return failed;
}
#include "tst_textcipher.moc"
