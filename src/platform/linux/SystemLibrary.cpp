/*
 * Opens a shared library with dlopen, resolving all its symbols at load (RTLD_NOW). It keeps in
 * m_error, as Italian text, only the first reason a load or a lookup failed.
 */
#include "platform/linux/SystemLibrary.h"

#include <dlfcn.h>

SystemLibrary::SystemLibrary(const char* soname)
    : m_soname(soname)
{
    m_handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        m_error = QStringLiteral("la libreria di sistema %1 non si carica (%2)")
                      .arg(QString::fromLatin1(soname), QString::fromLocal8Bit(::dlerror()));
}

void* SystemLibrary::symbol(const char* name)
{
    if (!m_handle)
        return nullptr;
    void* found = ::dlsym(m_handle, name);
    if (!found && m_error.isEmpty())
        m_error = QStringLiteral("la libreria di sistema %1 non ha la funzione %2")
                      .arg(QString::fromLatin1(m_soname), QString::fromLatin1(name));
    return found;
}
