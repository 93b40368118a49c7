// The sync's commands as the user meets them: the settings window driven by its controls, the
// password in the keyring (a double here), the closing message. Against Radicale on this machine.
#include "carddav/CardMerge.h"
#include "carddav/SyncCommands.h"
#include "carddav/SyncState.h"

#include "DavServers.h"
#include "FakeDialogs.h"
#include "FakePasswordStore.h"
#include "MemoryArchive.h"
#include "Phone.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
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

    SyncContext context(MemorySyncArchive* archive = nullptr, const QString& state = QStringLiteral("sync.json"))
    {
        SyncContext c;
        c.archive = archive ? archive : &m_archive;
        c.archivePath = m_dir.filePath(QStringLiteral("Rubrica.db"));
        c.dialogs = &m_dialogs;
        c.passwords = &m_passwords;
        c.statePath = m_dir.filePath(state);
        return c;
    }

    static AddressCard card(const QString& surname, int i)
    {
        AddressCard c;
        c[CardField::Cognome] = surname;
        c[CardField::Nome] = QStringLiteral("Nome%1").arg(i);
        c[CardField::Telefono] = QStringLiteral("011 %1").arg(500000 + i);
        return c;
    }

    // The server's cards: href and ETag, and their hashes as the archive reads them.
    void serverCards(const QUrl& book, QHash<QByteArray, QByteArray>& etags, QHash<QByteArray, QByteArray>& hashes)
    {
        Phone phone(m_server->url(), m_server->user(), m_server->password());
        const QByteArray path = book.path(QUrl::FullyEncoded).toUtf8();
        etags = phone.list(path);
        for (auto it = etags.constBegin(); it != etags.constEnd(); ++it)
            hashes.insert(it.key(), cardHash(CardMerge::toCard(phone.get(it.key()).body).value_or(AddressCard())));
    }

    // Both sides as the records say: every record names a card the server holds at the recorded
    // version and a card the archive holds, at its row, as recorded; every card that came from
    // one side to the other is recorded. `unrecordedOnServer` is how many of ours may be on the
    // server without a record (the one under way when the sync was cut off).
    void checkConsistent(const QUrl& book, const MemorySyncArchive& archive, const QList<AddressCard>& ours,
                         const QSet<QByteArray>& theirs, int unrecordedOnServer, int* records)
    {
        QHash<QByteArray, QByteArray> etags, hashes;
        serverCards(book, etags, hashes);
        QSet<QByteArray> recorded;
        QSet<QByteArray> recordedHashes;
        for (const SyncRecord& r : archive.now.records.list) {
            const QByteArray href = r.href.toUtf8();
            QVERIFY2(etags.contains(href), qPrintable(r.href));
            QCOMPARE(etags.value(href), r.etag);
            QCOMPARE(hashes.value(href), r.hash);
            QVERIFY2(archive.now.cards.contains(r.row), qPrintable(r.href));
            QCOMPARE(cardHash(archive.now.cards.value(r.row)), r.hash);
            QVERIFY2(!recorded.contains(href), qPrintable(r.href));
            recorded.insert(href);
            recordedHashes.insert(r.hash);
        }
        // Here: our own cards, and the server's only with their record.
        QSet<QByteArray> ourHashes;
        for (const AddressCard& c : ours)
            ourHashes.insert(cardHash(c));
        const QList<AddressCard> here = archive.list();
        for (const AddressCard& c : here)
            QVERIFY(ourHashes.contains(cardHash(c)) || recordedHashes.contains(cardHash(c)));
        QCOMPARE(here.size(), ours.size() + (recordedHashes - ourHashes).size());
        // There: the phone's cards, ours with their record, and at most the one cut off.
        int unrecorded = 0;
        for (auto it = etags.constBegin(); it != etags.constEnd(); ++it) {
            if (theirs.contains(it.key()) || recorded.contains(it.key()))
                continue;
            QVERIFY2(ourHashes.contains(hashes.value(it.key())), it.key().constData());
            ++unrecorded;
        }
        QVERIFY2(unrecorded <= unrecordedOnServer, qPrintable(QString::number(unrecorded)));
        *records = int(archive.now.records.list.size());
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
            // A failure below leaves the window closed, so that the test goes on to report it.
            const auto closeOnFailure = qScopeGuard([w, done] {
                if (!*done)
                    w->reject();
            });
            QTest::mouseClick(w->findChild<QPushButton*>("cmdCercaRubriche"), Qt::LeftButton);
            auto* books = w->findChild<QComboBox*>("cboRubrica");
            // The search runs from the event loop.
            QTRY_VERIFY2_WITH_TIMEOUT(books->findData(book.toString()) >= 0,
                                      qPrintable(w->findChild<QLabel*>("lblStato")->text()), 60000);
            books->setCurrentIndex(books->findData(book.toString()));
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
        m_archive.setList({c, c});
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
        // ... and where to put it right.
        QVERIFY2(m_dialogs.boxes[0].text.contains(QStringLiteral("Impostazioni di sincronizzazione...")),
                 qPrintable(m_dialogs.boxes[0].text));
        QVERIFY(!m_dialogs.boxes[0].text.contains(QStringLiteral("sbagliata")));
    }

    // Annulla pressed on the progress box while cards go both ways; then the next sync.
    void annullaLeavesBothSidesConsistent()
    {
        const QUrl book = m_server->newBook();
        const QString statePath = QStringLiteral("annulla.json");
        SyncState state;
        state.server = m_server->url().toString();
        state.user = m_server->user();
        state.book = book.toString();
        QVERIFY(state.save(m_dir.filePath(statePath)));
        m_passwords.write(state.user + QLatin1Char('@') + state.server, m_server->password());

        // A phone put 20 cards there; 60 are here.
        QSet<QByteArray> theirs;
        {
            Phone phone(m_server->url(), m_server->user(), m_server->password());
            for (int i = 0; i < 20; ++i) {
                const QByteArray uid = "telefono-" + QByteArray::number(i);
                const QByteArray href = book.path(QUrl::FullyEncoded).toUtf8() + uid + ".vcf";
                QVERIFY(phone.put(href, CardMerge::newCard(card(QStringLiteral("Telefono"), i), uid)).ok());
                theirs.insert(href);
            }
        }
        MemorySyncArchive archive;
        QList<AddressCard> ours;
        for (int i = 0; i < 60; ++i)
            ours.append(card(QStringLiteral("Rubrica"), i));
        archive.setList(ours);
        const int total = 80;

        // The user waits for the box and presses Annulla once it has gone some way.
        int doneAtAnnulla = -1;
        QTimer watch;
        watch.setInterval(10);
        connect(&watch, &QTimer::timeout, this, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QProgressDialog*>(w);
                // The box counts the 20 server cards read first, then the cards synced.
                if (!box || box->objectName() != QStringLiteral("syncProgress") || !box->isVisible()
                    || box->value() < 30)
                    continue;
                for (QPushButton* b : box->findChildren<QPushButton*>()) {
                    if (b->text() == QStringLiteral("Annulla")) {
                        doneAtAnnulla = box->value();
                        watch.stop();
                        QTest::mouseClick(b, Qt::LeftButton);
                        return;
                    }
                }
            }
        });
        watch.start();
        m_dialogs.boxes.clear();
        SyncContext c = context(&archive, statePath);
        c.progressDelayMs = 0; // however fast the server, the box is there to be pressed
        SyncCommands(c).sync();
        watch.stop();
        QVERIFY2(doneAtAnnulla >= 30, "the progress box never showed with Annulla");
        // Nothing recorded to go by, and none of the cards pair: the user was asked first.
        QCOMPARE(m_dialogs.boxes.size(), 2);
        QCOMPARE(m_dialogs.boxes[0].style, MsgStyle::YesNoQuestion);
        QVERIFY2(m_dialogs.boxes[0].text.contains(QStringLiteral("60")) && m_dialogs.boxes[0].text.contains("20"),
                 qPrintable(m_dialogs.boxes[0].text));
        QCOMPARE(m_dialogs.boxes[1].style, MsgStyle::Critical);
        QVERIFY2(m_dialogs.boxes[1].text.contains(QStringLiteral("la prossima sincronizzazione riprende")),
                 qPrintable(m_dialogs.boxes[1].text));

        int records = 0;
        checkConsistent(book, archive, ours, theirs, 1, &records);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(records > 0 && records < total, qPrintable(QString::number(records)));

        // The next sync goes on from there and finishes: every card once on each side.
        m_dialogs.boxes.clear();
        SyncCommands(context(&archive, statePath)).sync();
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QVERIFY2(m_dialogs.boxes[0].text.startsWith(QStringLiteral("Sincronizzazione completata.")),
                 qPrintable(m_dialogs.boxes[0].text));
        QCOMPARE(archive.list().size(), total);
        checkConsistent(book, archive, ours, theirs, 0, &records);
        QCOMPARE(records, total);

        // And one more finds nothing left to do.
        m_dialogs.boxes.clear();
        SyncCommands(context(&archive, statePath)).sync();
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QVERIFY2(m_dialogs.boxes[0].text.contains(QStringLiteral("0 schede inviate al server.\n0 schede ricevute")),
                 qPrintable(m_dialogs.boxes[0].text));
        QCOMPARE(archive.list().size(), total);
    }

    void noKeyringNoSync()
    {
        m_passwords.available = false;
        m_dialogs.boxes.clear();
        const qsizetype before = m_archive.list().size();
        QVERIFY(!SyncCommands(context()).sync());
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QCOMPARE(m_dialogs.boxes[0].style, MsgStyle::Critical);
        QCOMPARE(m_archive.list().size(), before);
        m_passwords.available = true;
    }
};

QTEST_MAIN(TestSyncCommands)
#include "tst_synccommands.moc"
