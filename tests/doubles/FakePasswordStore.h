/*
 * Keeps passwords in a hash in memory. read, write and remove each check `available` first, so
 * turning it off makes all three answer Unavailable without touching the hash, and only then does
 * errorString give a reason.
 */
#pragma once

#include "platform/PasswordStore.h"

#include <QHash>

// A keyring in memory; `available = false` behaves as a desktop without one.
class FakePasswordStore : public PasswordStore
{
public:
    QHash<QString, QString> passwords;
    bool available = true;

    Result read(const QString& key, QString& password) override
    {
        if (!available)
            return Result::Unavailable;
        // A missing key is NotFound and leaves `password` as the caller passed it.
        if (!passwords.contains(key))
            return Result::NotFound;
        password = passwords.value(key);
        return Result::Ok;
    }
    Result write(const QString& key, const QString& password) override
    {
        if (!available)
            return Result::Unavailable;
        passwords.insert(key, password);
        return Result::Ok;
    }
    Result remove(const QString& key) override
    {
        if (!available)
            return Result::Unavailable;
        // Removing an absent key still answers Ok.
        passwords.remove(key);
        return Result::Ok;
    }
    QString errorString() const override { return available ? QString() : QStringLiteral("nessun portachiavi"); }
};
