/*
 * Computes a SHA-256 digest with libcrypto's EVP digest functions, which are resolved once on
 * first use. It falls back to QCryptographicHash when those functions are missing or a context
 * cannot be set up. The constructor picks the path, and addData and result then follow whichever
 * of m_context or m_portable it set. Once a library update fails, result returns an empty array.
 */
#include "platform/linux/Sha256.h"

#include "platform/linux/SystemLibrary.h"

namespace {

// The few functions of libcrypto's digest interface, looked up once; all null when the
// library is missing or lacks one of them.
struct Crypto
{
    void* (*newContext)() = nullptr;
    void (*freeContext)(void*) = nullptr;
    const void* (*sha256)() = nullptr;
    int (*init)(void*, const void*, void*) = nullptr;
    int (*update)(void*, const void*, size_t) = nullptr;
    int (*final)(void*, unsigned char*, unsigned int*) = nullptr;

    bool usable() const { return newContext && freeContext && sha256 && init && update && final; }
};

const Crypto& crypto()
{
    static const Crypto loaded = [] {
        Crypto c;
        // Loaded on the first digest only, never at start-up; kept for the life of the process.
        SystemLibrary library("libcrypto.so.3");
        const bool found = library.resolve("EVP_MD_CTX_new", c.newContext)
                           && library.resolve("EVP_MD_CTX_free", c.freeContext)
                           && library.resolve("EVP_sha256", c.sha256) && library.resolve("EVP_DigestInit_ex", c.init)
                           && library.resolve("EVP_DigestUpdate", c.update)
                           && library.resolve("EVP_DigestFinal_ex", c.final);
        return found ? c : Crypto{};
    }();
    return loaded;
}

} // namespace

Sha256::Sha256()
{
    const Crypto& c = crypto();
    if (c.usable()) {
        m_context = c.newContext();
        // EVP functions return 1 on success. On any other outcome the context is freed and the
        // portable hash takes over, so after construction exactly one of m_context and m_portable
        // is set.
        if (m_context && c.init(m_context, c.sha256(), nullptr) == 1)
            return;
        if (m_context)
            c.freeContext(m_context);
        m_context = nullptr;
    }
    m_portable = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
}

Sha256::~Sha256()
{
    if (m_context)
        crypto().freeContext(m_context);
}

void Sha256::addData(QByteArrayView bytes)
{
    // After a failed update, later data is skipped and result() returns empty. Empty views never
    // reach the library.
    if (m_portable)
        m_portable->addData(bytes);
    else if (!bytes.isEmpty() && !m_failed && crypto().update(m_context, bytes.data(), size_t(bytes.size())) != 1)
        m_failed = true;
}

QByteArray Sha256::result()
{
    if (m_portable)
        return m_portable->result();
    // 32 bytes is SHA-256's digest size. The library must report that same length, or the result
    // is empty.
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int length = 0;
    if (m_failed || crypto().final(m_context, reinterpret_cast<unsigned char*>(digest.data()), &length) != 1
        || length != unsigned(digest.size()))
        return {};
    return digest;
}

bool Sha256::accelerated()
{
    // Builds no object and only reports that all functions were found. A constructor can still
    // fall back if creating or starting its context fails.
    return crypto().usable();
}
