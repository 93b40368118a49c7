// The keyring backend against a real Secret Service: gnome-keyring-daemon on a private session
// bus, its keyring in a temporary home.
#include "platform/linux/KeychainPasswordStore.h"

#include "PrivateBus.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

class TestKeychainPasswordStore : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // Started in initTestCase before the daemon, so the daemon below registers on the session bus
    // this object provides; a failed start reports its reason through the string it fills.
    PrivateBus m_bus;
    // The daemon's process id, read from the bus; it stays 0 until known, and cleanupTestCase
    // signals only when it is above 0, because a pid of 0 passed to kill would signal the whole
    // process group.
    qint64 m_keyring = 0;

private slots:
    void initTestCase()
    {
        // Set before the bus and the daemon start, so the keyring's files land under the temporary
        // home that writeReadRemove later scans.
        qputenv("HOME", m_home.path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", (m_home.path() + "/data").toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", (m_home.path() + "/run").toLocal8Bit());
        QDir(m_home.path()).mkpath("run");
        // The runtime folder is made owner-only, as the XDG base directory rules require of it.
        QFile::setPermissions(m_home.path() + "/run",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QString why;
        QVERIFY2(m_bus.start(why), qPrintable(why));
        QProcess keyring;
        keyring.start(QStringLiteral("gnome-keyring-daemon"), {"--unlock", "--components=secrets", "--daemonize"});
        QVERIFY(keyring.waitForStarted(10000));
        // With --unlock the daemon reads the keyring's password from standard input; closing the
        // channel ends that input.
        keyring.write("sblocco-di-prova");
        keyring.closeWriteChannel();
        // Because of --daemonize the started process exits once it has forked, so this wait ends
        // while the daemon keeps running.
        QVERIFY(keyring.waitForFinished(30000));
        QCOMPARE(keyring.exitCode(), 0);
        // The daemon forked away: its process id comes from the bus, to stop it at the end.
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        // Registration can lag behind the fork, so the check is retried for up to 20 seconds, with
        // the daemon's error output as the failure message.
        QTRY_VERIFY2_WITH_TIMEOUT(bus->isServiceRegistered("org.freedesktop.secrets").value(),
                                  keyring.readAllStandardError().constData(), 20000);
        m_keyring = bus->servicePid("org.freedesktop.secrets").value();
    }

    void cleanupTestCase()
    {
        if (m_keyring > 0)
            ::kill(pid_t(m_keyring), SIGTERM);
    }

    void writeReadRemove()
    {
        KeychainPasswordStore store;
        // The test's process id makes the secret differ between runs, so the file scan below
        // cannot match text left by an earlier one.
        const QString secret = QStringLiteral("Pàssw0rd-unica-%1").arg(QCoreApplication::applicationPid());
        QCOMPARE(store.write("mario@https://dav.example.org/", secret), PasswordStore::Result::Ok);
        QString read;
        QCOMPARE(store.read("mario@https://dav.example.org/", read), PasswordStore::Result::Ok);
        QCOMPARE(read, secret);
        // Never in a file in clear: the keyring keeps it encrypted.
        QDirIterator files(m_home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile f(files.next());
            if (f.open(QIODevice::ReadOnly))
                QVERIFY2(!f.readAll().contains(secret.toUtf8()), qPrintable(f.fileName()));
        }
        QCOMPARE(store.remove("mario@https://dav.example.org/"), PasswordStore::Result::Ok);
        // After removal a read must report NotFound rather than give back the old value.
        QCOMPARE(store.read("mario@https://dav.example.org/", read), PasswordStore::Result::NotFound);
    }
};

QTEST_GUILESS_MAIN(TestKeychainPasswordStore)
#include "tst_keychainpasswordstore.moc"
