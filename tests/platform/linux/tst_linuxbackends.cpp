#include "platform/linux/LinuxDialogs.h"
#include "platform/linux/LinuxHelpViewer.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestLinuxBackends : public QObject
{
    Q_OBJECT

private slots:
    void qtFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pattern already in the description")
            << "Files di testo (*.txt)|*.txt" << "Files di testo (*.txt)";
        QTest::newRow("pattern appended") << "Suoni|*.wav" << "Suoni (*.wav)";
        QTest::newRow("several patterns and pairs")
            << "Immagini|*.bmp;*.ico|Tutti|*.*" << "Immagini (*.bmp *.ico);;Tutti (*.*)";
    }
    void qtFilter()
    {
        QFETCH(QString, filter);
        QFETCH(QString, expected);
        QCOMPARE(LinuxDialogs::toQtFilter(filter), expected);
    }

    void helpViewerLooksBesideTheProgramFirst()
    {
        QTemporaryDir first, second;
        QFile a(first.filePath("Pravent1.html")), b(second.filePath("Pravent1.html"));
        QVERIFY(b.open(QIODevice::WriteOnly));
        b.close();
        LinuxHelpViewer viewer({first.path(), second.path()});
        QCOMPARE(viewer.locate("Pravent1.hlp"), QFileInfo(b.fileName()).canonicalFilePath());
        QVERIFY(a.open(QIODevice::WriteOnly));
        a.close();
        QCOMPARE(viewer.locate("Pravent1.hlp"), QFileInfo(a.fileName()).canonicalFilePath());
        QCOMPARE(viewer.locate("Altro.hlp"), QString());
    }
};

QTEST_MAIN(TestLinuxBackends)
#include "tst_linuxbackends.moc"
