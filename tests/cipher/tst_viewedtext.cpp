#include "TestFiles.h"
#include "cipher/TextView.h"
#include "cipher/ViewedText.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

// The viewer's text read from the file on demand: the NUL rule, lines, the two
// decodings, long lines, and the view's selection and copy.
class TestViewedText : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_files = 0;

    QByteArray fileWith(const QByteArray& content)
    {
        const QString p = m_dir.filePath(QStringLiteral("testo-%1.txt").arg(++m_files));
        writeFile(p, content);
        return QFile::encodeName(p);
    }

private slots:
    void shownText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("utf8");
        const QByteArray a4999(4999, 'a');
        QTest::newRow("no NUL") << QByteArray("riga\r\nriga") << "riga\r\nriga" << 2 << true;
        QTest::newRow("empty") << QByteArray() << QString() << 1 << true;
        QTest::newRow("ends with a line feed") << QByteArray("uno\ndue\n") << "uno\ndue\n" << 3 << true;
        QTest::newRow("NUL at 1 and at 5000 replaced")
            << QByteArray(1, '\0') + QByteArray(4998, 'a') + QByteArray(1, '\0') + "b"
            << QString(QChar(1)) + QString(4998, 'a') + QChar(1) + "b" << 1 << true;
        QTest::newRow("NUL at 5001 ends the text")
            << a4999 + "b" + QByteArray(1, '\0') + "c\nd" << QString(4999, 'a') + "b" << 1 << true;
        QTest::newRow("UTF-8 text") << QByteArray("perché\ncittà") << QString::fromUtf8("perché\ncittà") << 2 << true;
        QTest::newRow("one character per byte otherwise")
            << QByteArray("perch\xe9") << QString::fromLatin1("perch\xe9") << 1 << false;
        QTest::newRow("UTF-8 cut at the end") << QByteArray("abc\xc3") << QString::fromLatin1("abc\xc3") << 1 << false;
        QTest::newRow("overlong form") << QByteArray("a\xc0\x80") << QString::fromLatin1("a\xc0\x80") << 1 << false;
        QTest::newRow("surrogate") << QByteArray("a\xed\xa0\x80") << QString::fromLatin1("a\xed\xa0\x80") << 1 << false;
        QTest::newRow("invalid byte far in") << QByteArray(3 << 20, 'x') + "\xff"
                                             << QString::fromLatin1(QByteArray(3 << 20, 'x') + "\xff") << 1 << false;
    }
    // The same text whether the file is indexed in one step or in steps of a few bytes
    // that cut lines, UTF-8 sequences and the NUL search.
    void shownText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(int, lines);
        QFETCH(bool, utf8);
        const QByteArray path = fileWith(bytes);
        for (qint64 step : {qint64(7), qint64(1) << 30}) {
            if (step == 7 && bytes.size() > 100000)
                step = 65537;
            ViewedText viewed;
            QCOMPARE(viewed.open(path), 0);
            while (!viewed.indexMore(step)) {
            }
            QCOMPARE(viewed.text(0, viewed.end()), text);
            QCOMPARE(viewed.lineCount(), lines);
            QCOMPARE(viewed.utf8(), utf8);
        }
    }

    // Lines found through the sparse index, a long line's columns through its marks,
    // and slices of lines, against the same things computed from the whole text.
    void linesAndColumns()
    {
        QByteArray content;
        QList<qint64> starts;
        QRandomGenerator random(7);
        for (int i = 0; i < 40000; ++i) {
            starts.append(content.size());
            if (i == 20000) // one long line of two-byte and one-byte characters
                content += QByteArray("èa").repeated(300000) + "\r\n";
            else
                content += QByteArray(random.bounded(60), char('a' + i % 26)) + (i % 3 ? "\n" : "\r\n");
        }
        const QByteArray path = fileWith(content);
        ViewedText viewed;
        QCOMPARE(viewed.open(path), 0);
        while (!viewed.indexMore(1 << 20)) {
        }
        QCOMPARE(viewed.lineCount(), qint64(starts.size() + 1));
        QCOMPARE(viewed.longestLine(), qint64(600000 * 1.5 + 1)); // with its carriage return
        for (qint64 line : {0, 1, 2, 999, 19999, 20000, 20001, 20002, 33333, 39999, 39998, 5, 20001})
            QCOMPARE(viewed.lineStart(line), starts[line]);

        // Columns count the carriage return; slices do not show it.
        const QString longLine = QString::fromUtf8(content.mid(starts[20000], starts[20001] - starts[20000] - 1));
        const QString shownLine = longLine.chopped(1);
        for (qint64 column : {0, 1, 65535, 65536, 65537, 200001, 599999, 600000, 700000, 3}) {
            const qint64 offset = viewed.offsetOfColumn(20000, column);
            QCOMPARE(QString::fromUtf8(content.mid(starts[20000], offset - starts[20000])), longLine.left(column));
            const QString slice = viewed.lineSlice(20000, column, 40);
            QCOMPARE(slice, shownLine.mid(column, 40));
        }
        // Short lines: the carriage return before the line feed is not shown.
        QCOMPARE(viewed.lineSlice(3, 0, 200), QString::fromLatin1(content.mid(starts[3], starts[4] - starts[3] - 2)));
        QCOMPARE(viewed.offsetOfColumn(1, 500), starts[2] - 1); // past the end: at its line feed
    }

    // Dragging the mouse selects; Ctrl+C copies the selected text; Ctrl+A all of it.
    void selectAndCopy()
    {
        TextView view;
        view.resize(400, 200);
        view.show();
        QCOMPARE(view.open(fileWith("prima riga\nseconda riga\nterza")), 0);
        QWidget* area = view.viewport();
        const int w = view.fontMetrics().horizontalAdvance('M');
        const int h = view.fontMetrics().lineSpacing();
        QTest::mousePress(area, Qt::LeftButton, {}, QPoint(4 + 6 * w, h / 2)); // before "riga"
        QTest::mouseMove(area, QPoint(4 + 7 * w, h + h / 2));                  // after "seconda"
        QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(4 + 7 * w, h + h / 2));
        QCOMPARE(view.selectedText(), "riga\nseconda");
        QApplication::clipboard()->clear();
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), "riga\nseconda");
        QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), "prima riga\nseconda riga\nterza");
    }

    // The pointer meets the characters where they are drawn: a tab spans several cells, an
    // emoji or a letter outside the BMP is wider than the font's cell and two UTF-16 units.
    void selectOverTabsAndWideCharacters()
    {
        TextView view;
        view.resize(400, 200);
        view.show();
        const QString first = QStringLiteral("a\tbc"), second = QString::fromUtf8("\xf0\x9f\x98\x80x\xf0\x9d\x90\x80y");
        QCOMPARE(view.open(fileWith((first + '\n' + second + '\n').toUtf8())), 0);
        QWidget* area = view.viewport();
        const QFontMetrics m = view.fontMetrics();
        const int h = m.lineSpacing();
        // Just right of a character's start, and just left of a character's end.
        const QPoint beforeB(4 + m.horizontalAdvance(first.left(2)) + 1, h / 2);
        const QPoint afterX(4 + m.horizontalAdvance(second.left(3)) - 1, h + h / 2);
        QTest::mousePress(area, Qt::LeftButton, {}, beforeB);
        QTest::mouseMove(area, afterX);
        QTest::mouseRelease(area, Qt::LeftButton, {}, afterX);
        QCOMPARE(view.selectedText(), "bc\n" + second.left(3));
        QTest::mouseClick(area, Qt::LeftButton, Qt::ShiftModifier,
                          QPoint(4 + m.horizontalAdvance(second) + 2, h + h / 2));
        QCOMPARE(view.selectedText(), "bc\n" + second);
    }

    // A file larger than the first step shows at once; its lines come in steps between
    // events, and page-down then moves by a page.
    void indexedBetweenEvents()
    {
        QByteArray content;
        for (int i = 0; i < 200000; ++i)
            content += "riga numero " + QByteArray::number(i) + '\n';
        TextView view;
        view.resize(400, 200);
        view.show();
        QCOMPARE(view.open(fileWith(content)), 0);
        QVERIFY(view.lineCount() < 200001);
        QTRY_COMPARE_WITH_TIMEOUT(view.lineCount(), 200001, 60000);
        const int page = view.verticalScrollBar()->pageStep();
        QTest::keyClick(&view, Qt::Key_PageDown);
        QCOMPARE(view.verticalScrollBar()->value(), page);
        QTest::keyClick(&view, Qt::Key_End);
        QCOMPARE(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
    }
};

QTEST_MAIN(TestViewedText)
#include "tst_viewedtext.moc"
