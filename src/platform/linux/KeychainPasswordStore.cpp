/*
 * Keeps passwords under the service name through QtKeychain jobs, each one run to its end before
 * the call returns. run() starts the job, turns a local event loop until the job finishes, and
 * maps the job's error to a Result plus an Italian message. That message is kept in m_error for
 * errorString(). Every job turns the insecure fallback off.
 */
#include "platform/linux/KeychainPasswordStore.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>

namespace {

const QString Service = QStringLiteral("Pravento");

// Runs a keychain job to its end, the event loop turning meanwhile.
PasswordStore::Result run(QKeychain::Job& job, QString& error)
{
    QEventLoop loop;
    // The job lives on the caller's stack, so it must not delete itself when it finishes.
    job.setAutoDelete(false);
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    // Timers and other events keep running while the job works, but user input waits, so no click
    // reaches the program during the wait.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    switch (job.error()) {
    // On success the message is cleared, so errorString() always describes the last call.
    case QKeychain::NoError: error.clear(); return PasswordStore::Result::Ok;
    case QKeychain::EntryNotFound:
        error = QStringLiteral("Nessuna password conservata per questo server.");
        return PasswordStore::Result::NotFound;
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
        error = QStringLiteral("Il portachiavi del desktop non ha concesso l'accesso alla password.");
        return PasswordStore::Result::Unavailable;
    default:
        error = QStringLiteral("Il portachiavi del desktop non è disponibile: la password non si può conservare.");
        return PasswordStore::Result::Unavailable;
    }
}

} // namespace

PasswordStore::Result KeychainPasswordStore::read(const QString& key, QString& password)
{
    QKeychain::ReadPasswordJob job(Service);
    job.setInsecureFallback(false); // never a plain file
    job.setKey(key);
    const Result r = run(job, m_error);
    // On any failure the caller's password is left untouched.
    if (r == Result::Ok)
        password = job.textData();
    return r;
}

PasswordStore::Result KeychainPasswordStore::write(const QString& key, const QString& password)
{
    QKeychain::WritePasswordJob job(Service);
    job.setInsecureFallback(false);
    job.setKey(key);
    job.setTextData(password);
    return run(job, m_error);
}

PasswordStore::Result KeychainPasswordStore::remove(const QString& key)
{
    QKeychain::DeletePasswordJob job(Service);
    job.setInsecureFallback(false);
    job.setKey(key);
    return run(job, m_error);
}
