#include "platform/linux/Sha256.h"

#include <dlfcn.h>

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

template <typename F> void lookUp(void* library, const char* name, F& function)
{
    function = reinterpret_cast<F>(::dlsym(library, name));
}

const Crypto& crypto()
{
    static const Crypto loaded = [] {
        Crypto c;
        // Loaded on the first digest only, never at start-up; kept for the life of the process.
        void* library = ::dlopen("libcrypto.so.3", RTLD_LAZY | RTLD_LOCAL);
        if (!library)
            return c;
        lookUp(library, "EVP_MD_CTX_new", c.newContext);
        lookUp(library, "EVP_MD_CTX_free", c.freeContext);
        lookUp(library, "EVP_sha256", c.sha256);
        lookUp(library, "EVP_DigestInit_ex", c.init);
        lookUp(library, "EVP_DigestUpdate", c.update);
        lookUp(library, "EVP_DigestFinal_ex", c.final);
        if (!c.usable())
            c = Crypto{};
        return c;
    }();
    return loaded;
}

} // namespace

Sha256::Sha256()
{
    const Crypto& c = crypto();
    if (c.usable()) {
        m_context = c.newContext();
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
    if (m_portable)
        m_portable->addData(bytes);
    else if (!bytes.isEmpty() && !m_failed && crypto().update(m_context, bytes.data(), size_t(bytes.size())) != 1)
        m_failed = true;
}

QByteArray Sha256::result()
{
    if (m_portable)
        return m_portable->result();
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int length = 0;
    if (m_failed || crypto().final(m_context, reinterpret_cast<unsigned char*>(digest.data()), &length) != 1
        || length != unsigned(digest.size()))
        return {};
    return digest;
}

bool Sha256::accelerated()
{
    return crypto().usable();
}
