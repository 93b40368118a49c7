// The sync's commands as the user meets them: the settings window driven by its controls, the
// password in the keyring (a double here), the closing message. Against Radicale on this machine.
#include "carddav/SyncCommands.h"
#include "carddav/SyncState.h"

#include "DavServers.h"
#include "FakeDialogs.h"
#include "FakePasswordStore.h"
#include "MemoryArchive.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class TestSyncCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<DavServer> m_server;
    QTemporaryDir m_dir;
    FakeDialogs m_dialogs;
    FakePasswordStore m_passwords;
    MemorySyncArchive m_archive;

    SyncContext context()
    {
        SyncContext c;
        c.archive = &m_archive;
        c.archivePath = m_dir.filePath(QStringLiteral("Rubrica.db"));
        c.dialogs = &m_dialogs;
        c.passwords = &m_passwords;
        c.statePath = m_dir.filePath(QStringLiteral("sync.json"));
        return c;
    }

    // Fills the settings window when it opens, finds the books and picks `book`.
    void answerSettings(const QUrl& book, const QString& password, bool* done)
    {
        QTimer::singleShot(0, this, [=, this] {
            auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(w);
            QCOMPARE(w->objectName(), QStringLiteral("frmSincronizzazione"));
            w->findChild<QLineEdit*>("txtServer")->setText(m_server->url().toString());
            w->findChild<QLineEdit*>("txtUtente")->setText(m_server->user());
            w->findChild<QLineEdit*>("txtPassword")->setText(password);
            auto* ok = w->findChild<QPushButton*>("cmdOK");
            QVERIFY(!ok->isEnabled()); // no book chosen yet
            QTest::mouseClick(w->findChild<QPushButton*>("cmdCercaRubriche"), Qt::LeftButton);
            auto* books = w->findChild<QComboBox*>("cboRubrica");
            const int i = books->findData(book.toString());
            QVERIFY2(i >= 0, qPrintable(w->findChild<QLabel*>("lblStato")->text()));
            books->setCurrentIndex(i);
            QTest::mouseClick(ok, Qt::LeftButton);
            *done = true;
        });
    }

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<DavServer>(DavServer::Radicale);
        QVERIFY(m_server->start());
    }

    void settingsThenSync()
    {
        const QUrl book = m_server->newBook();
        bool done = false;
        answerSettings(book, QString::fromLatin1(DavServer::Password), &done);
        QVERIFY(SyncCommands(context()).settings());
        QVERIFY(done);
        // The password is in the keyring, not in the state file.
        QCOMPARE(m_passwords.passwords.size(), 1);
        QCOMPARE(*m_passwords.passwords.begin(), QString::fromLatin1(DavServer::Password));
        QFile state(context().statePath);
        QVERIFY(state.open(QIODevice::ReadOnly));
        QVERIFY(!state.readAll().contains(DavServer::Password));

        AddressCard c;
        c[CardField::Cognome] = QStringLiteral("Marini");
        m_archive.list = {c, c};
        m_dialogs.boxes.clear();
        SyncCommands(context()).sync();
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QVERIFY2(m_dialogs.boxes[0].text.contains(QStringLiteral("2 schede inviate al server.")),
                 qPrintable(m_dialogs.boxes[0].text));
        QCOMPARE(m_dialogs.boxes[0].style, MsgStyle::Information);
    }

    void wrongPasswordSaysSo()
    {
        for (QString& p : m_passwords.passwords)
            p = QStringLiteral("sbagliata");
        m_dialogs.boxes.clear();
        SyncCommands(context()).sync();
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QCOMPARE(m_dialogs.boxes[0].style, MsgStyle::Critical);
        QVERIFY2(m_dialogs.boxes[0].text.contains(QStringLiteral("password")), qPrintable(m_dialogs.boxes[0].text));
        QVERIFY(!m_dialogs.boxes[0].text.contains(QStringLiteral("sbagliata")));
    }

    void noKeyringNoSync()
    {
        m_passwords.available = false;
        m_dialogs.boxes.clear();
        const qsizetype before = m_archive.list.size();
        QVERIFY(!SyncCommands(context()).sync());
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QCOMPARE(m_dialogs.boxes[0].style, MsgStyle::Critical);
        QCOMPARE(m_archive.list.size(), before);
        m_passwords.available = true;
    }
};

QTEST_MAIN(TestSyncCommands)
#include "tst_synccommands.moc"
