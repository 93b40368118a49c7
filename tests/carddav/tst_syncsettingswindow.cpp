// The settings window's search for address books, driven by its controls: against Radicale,
// and against a server that never answers, where Annulla must still be heard.
#include "carddav/SyncSettingsWindow.h"

#include "DavServers.h"
#include "FakeDavServer.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Drives SyncSettingsWindow only through its child widgets, which it finds by object name.
class TestSyncSettingsWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<DavServer> m_server;

    // findChild returns null when no child has the name, so these names must match the window's
    // controls.
    static void fill(SyncSettingsWindow& w, const QUrl& server, const QString& user, const QString& password)
    {
        w.findChild<QLineEdit*>("txtServer")->setText(server.toString());
        w.findChild<QLineEdit*>("txtUtente")->setText(user);
        w.findChild<QLineEdit*>("txtPassword")->setText(password);
    }

private slots:
    void initTestCase()
    {
        // initTestCase runs once, so a single Radicale server serves every test, and each test
        // makes its own book with newBook.
        m_server = std::make_unique<DavServer>(DavServer::Radicale);
        QVERIFY(m_server->start());
    }

    void findsTheBooks()
    {
        const QUrl book = m_server->newBook();
        SyncSettingsWindow w;
        w.show();
        fill(w, m_server->url(), m_server->user(), m_server->password());
        auto* ok = w.findChild<QPushButton*>("cmdOK");
        // OK stays disabled until a search has filled the book list.
        QVERIFY(!ok->isEnabled());
        QTest::mouseClick(w.findChild<QPushButton*>("cmdCercaRubriche"), Qt::LeftButton);
        // searching() is already true when the click returns, and it clears later, within the
        // 60-second wait below.
        QVERIFY(w.searching());
        QTRY_VERIFY_WITH_TIMEOUT(!w.searching(), 60000);
        auto* books = w.findChild<QComboBox*>("cboRubrica");
        // On failure, the status label's text is printed beside the check.
        QVERIFY2(books->findData(book.toString()) >= 0, qPrintable(w.findChild<QLabel*>("lblStato")->text()));
        QVERIFY(w.findChild<QLabel*>("lblStato")->text().startsWith(QStringLiteral("Trovat")));
        QVERIFY(ok->isEnabled());
    }

    // A server that takes the connection and never answers: the search goes on, the window
    // stays in reach, and either Annulla stops it at once.
    void annullaStopsTheSearch_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("the search's own") << "cmdCercaRubriche";
        QTest::newRow("the window's") << "cmdAnnulla";
    }

    void annullaStopsTheSearch()
    {
        QFETCH(QString, button);
        FakeDavServer silent;
        SyncSettingsWindow w;
        w.show();
        fill(w, silent.url(QStringLiteral("/dav/")), QStringLiteral("u"), QStringLiteral("p"));
        auto* find = w.findChild<QPushButton*>("cmdCercaRubriche");
        QTest::mouseClick(find, Qt::LeftButton);
        // Waiting for exactly one request makes sure the search is really pending on the silent
        // server before it is cancelled.
        QTRY_COMPARE_WITH_TIMEOUT(silent.requests.size(), 1, 30000);
        QVERIFY(w.searching());
        // During the search the window stays enabled and the find button reads as a cancel. Only
        // the inputs and OK are locked.
        QVERIFY(w.isEnabled());
        QCOMPARE(find->text(), QStringLiteral("Annulla ricerca"));
        QVERIFY(!w.findChild<QLineEdit*>("txtServer")->isEnabled());
        QVERIFY(!w.findChild<QPushButton*>("cmdOK")->isEnabled());

        QTest::mouseClick(w.findChild<QPushButton*>(button), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w.searching(), 10000);
        QCOMPARE(w.findChild<QLabel*>("lblStato")->text(), QStringLiteral("Ricerca annullata."));
        QCOMPARE(find->text(), QStringLiteral("Cerca rubriche"));
        QVERIFY(w.findChild<QLineEdit*>("txtServer")->isEnabled());
        // The window's Annulla also closes the window, while the search's own button leaves it
        // open.
        QCOMPARE(w.isVisible(), button == QLatin1String("cmdCercaRubriche"));
        // Cancelling sends no further request.
        QCOMPARE(silent.requests.size(), 1);
    }
};

// QTEST_MAIN creates a QApplication, which the widgets need.
QTEST_MAIN(TestSyncSettingsWindow)
#include "tst_syncsettingswindow.moc"
