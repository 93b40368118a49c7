// The vCard menu on the "Rubrica" frame, with a real archive in a temporary current directory.
#include "ArchiveFiles.h"
#include "FakePlatform.h"

#include "addressbook/AddressBookFrame.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

class TestVCardFrame : public QObject
{
    Q_OBJECT

    QString m_start;
    QTemporaryDir m_dir;

    QList<QAction*> commands(AddressBookFrame& frame)
    {
        // The menu as it pops up on the frame, outside the boxes.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, frame.height() - 4),
                                frame.mapToGlobal(QPoint(4, frame.height() - 4)));
        QApplication::sendEvent(&frame, &event);
        QMenu* menu = frame.findChild<QMenu*>(QStringLiteral("mnuVCard"));
        if (!menu)
            return {};
        menu->close();
        return menu->actions();
    }

private slots:
    void initTestCase()
    {
        m_start = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }
    void cleanupTestCase() { QDir::setCurrent(m_start); }

    void importShowsTheCardsAndExportWritesThemAll()
    {
        QVERIFY(ArchiveFiles::make(m_dir.filePath(ArchiveSchema::FileName), {{"Verdi", "Anna"}}));
        FakePlatform fake;
        AddressBookFrame frame(fake.context());
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));

        // Before "Carica db" the commands are there, disabled.
        QList<QAction*> before = commands(frame);
        QCOMPARE(before.size(), 5); // import, export, a separator, sync, its settings
        for (QAction* a : before)
            QVERIFY(!a->isEnabled());

        QTest::mouseClick(frame.findChild<QAbstractButton*>("cmdCaricaDb"), Qt::LeftButton);
        QList<QAction*> loaded = commands(frame);
        QVERIFY(loaded[0]->isEnabled() && loaded[1]->isEnabled());

        const QString vcf = m_dir.filePath("amici.vcf");
        QFile f(vcf);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Bianchi;Luca;;;\r\nTEL;TYPE=CELL:333 1\r\nEND:VCARD\r\n"
                "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Azzurri;Ugo;;;\r\nEND:VCARD\r\n");
        f.close();
        fake.dialogs.boxes.clear();
        fake.dialogs.fileAnswers.append({false, vcf});
        loaded[0]->trigger();
        QCOMPARE(fake.dialogs.boxes.value(0).text, QString("2 schede importate, 0 saltate"));
        // The first card of the order in use is shown, and the states are those of a browse.
        QCOMPARE(frame.findChild<QLineEdit*>("txtCampo(0)")->text(), QString("Azzurri"));
        QCOMPARE(frame.findChild<QAbstractButton*>("cmdSalvaScheda")->isEnabled(), false);
        QCOMPARE(QDir::currentPath(), m_dir.path());

        const QString out = m_dir.filePath("tutte.vcf");
        fake.dialogs.saveAnswers.append({false, out});
        commands(frame)[1]->trigger();
        QCOMPARE(fake.dialogs.boxes.value(1).text, QString("3 schede esportate"));
        const QByteArray written = ArchiveFiles::contents(out);
        QCOMPARE(written.count("BEGIN:VCARD"), 3);
        QVERIFY(written.contains("N:Bianchi;Luca;;;\r\nFN:Luca Bianchi\r\nTEL;TYPE=voice:333 1\r\n"));

        // While a new card waits to be saved, the commands stay disabled.
        QTest::mouseClick(frame.findChild<QAbstractButton*>("cmdNuovaScheda"), Qt::LeftButton);
        QList<QAction*> pending = commands(frame);
        QVERIFY(!pending[0]->isEnabled() && !pending[1]->isEnabled());
    }
};

QTEST_MAIN(TestVCardFrame)
#include "tst_vcardframe.moc"
