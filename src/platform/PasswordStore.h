#pragma once

#include <QString>

// The desktop's keyring: a password kept under a key, never in one of our files.
class PasswordStore
{
public:
    virtual ~PasswordStore() = default;

    enum class Result {
        Ok,
        NotFound,    // no password under this key
        Unavailable, // no keyring answers (no Secret Service on this desktop), or it refused
    };

    virtual Result read(const QString& key, QString& password) = 0;
    virtual Result write(const QString& key, const QString& password) = 0;
    virtual Result remove(const QString& key) = 0;
    // Why the last call failed, for the user (Italian); never holds the password.
    virtual QString errorString() const = 0;
};
