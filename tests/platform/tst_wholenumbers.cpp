/*
 * Tests Whole::round, which rounds halves to the even neighbour, and Whole::div, which rounds both
 * operands this way and then truncates the quotient toward zero. The rows match the same checks in
 * the platform test.
 */
#include "platform/WholeNumbers.h"

#include <QTest>

class TestWholeNumbers : public QObject
{
    Q_OBJECT

private slots:
    void wholeRound_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("half to even down") << 2.5 << qint64(2);
        QTest::newRow("half to even up") << 3.5 << qint64(4);
        QTest::newRow("negative half") << -2.5 << qint64(-2);
        QTest::newRow("below half") << 7.49 << qint64(7);
    }
    void wholeRound()
    {
        QFETCH(double, value);
        QFETCH(qint64, expected);
        QCOMPARE(Whole::round(value), expected);
    }

    void wholeDivision_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("truncates") << 7.0 << 2.0 << qint64(3);
        QTest::newRow("toward zero") << -7.0 << 2.0 << qint64(-3);
        // 6.5 rounds to 6 and 2.5 to 2, giving 3. Plain 6.5 / 2.5 = 2.6 would truncate to 2.
        QTest::newRow("operands rounded first") << 6.5 << 2.5 << qint64(3); // 6 \ 2
        QTest::newRow("negative centre") << -300.0 << 2.0 << qint64(-150);
    }
    void wholeDivision()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(qint64, expected);
        QCOMPARE(Whole::div(a, b), expected);
    }
};

// No application object is created, since these helpers touch no Qt event machinery.
QTEST_APPLESS_MAIN(TestWholeNumbers)
#include "tst_wholenumbers.moc"
