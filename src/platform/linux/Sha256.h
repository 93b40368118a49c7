#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>

#include <memory>

// SHA-256 of a stream of bytes. The system's cryptographic library computes it with the
// processor's own instructions where it has them, several times faster than Qt's portable
// code, which takes over where that library cannot be loaded: the digest is the same.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void addData(QByteArrayView bytes);
    // The 32 bytes of the digest, once; empty if the library failed on the way.
    QByteArray result();

    // Whether the system's library does the work (else Qt's code does).
    static bool accelerated();

private:
    void* m_context = nullptr;
    bool m_failed = false;
    std::unique_ptr<QCryptographicHash> m_portable;
};
