// Characters counted as a person sees them, the one count of the card's limits.
#include "addressbook/Characters.h"

#include <QTest>

class tst_Characters : public QObject
{
    Q_OBJECT

private slots:
    void count_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("characters");
        QTest::addColumn<int>("firstTwo"); // UTF-16 units of the first two characters
        QTest::newRow("empty") << QString() << 0 << 0;
        QTest::newRow("plain letters") << "Rossi" << 5 << 2;
        QTest::newRow("accented, precomposed") << QString::fromUtf8("Città") << 5 << 2;
        // Each "e" with its combining accent is one character of two UTF-16 units: three
        // characters, four units for the first two.
        QTest::newRow("e with a combining accent") << QString::fromUtf8("e\xCC\x81"
                                                                        "e\xCC\x81x")
                                                   << 3 << 4;
        // Each picture takes two UTF-16 units, so three characters give four units for the first
        // two.
        QTest::newRow("emoji") << QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80") << 3 << 4;
        // The two regional letters make one flag of four units; with "!" there are two characters
        // and five units.
        QTest::newRow("flag, two regional letters") << QString::fromUtf8("\xF0\x9F\x87\xAE\xF0\x9F\x87\xB9!") << 2 << 5;
        // CR LF counts as one character, so "a" and the line break take three units.
        QTest::newRow("CR LF is one") << "a\r\nb" << 3 << 3;
        // A no-break space and a tab are characters of their own, one unit each.
        QTest::newRow("no-break space and tab") << QString::fromUtf8("a\xC2\xA0\tb") << 4 << 2;
    }
    void count()
    {
        QFETCH(QString, text);
        QFETCH(int, characters);
        QFETCH(int, firstTwo);
        QCOMPARE(Characters::count(text), characters);
        QCOMPARE(Characters::prefixLength(text, 2), firstTwo);
        // Asking for more characters than there are gives the whole text.
        QCOMPARE(Characters::prefixLength(text, characters + 3), text.size());
        QCOMPARE(Characters::prefixLength(text, 0), 0);
    }
};

QTEST_GUILESS_MAIN(tst_Characters)
#include "tst_characters.moc"
