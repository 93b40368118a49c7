#pragma once

#include "platform/PasswordStore.h"

// Passwords in the Secret Service (GNOME Keyring, KWallet...) through QtKeychain. Built into
// the sync's own library, so that the program loads the keyring's library only when a sync
// is asked for.
class KeychainPasswordStore : public PasswordStore
{
public:
    Result read(const QString& key, QString& password) override;
    Result write(const QString& key, const QString& password) override;
    Result remove(const QString& key) override;
    QString errorString() const override { return m_error; }

private:
    QString m_error;
};
