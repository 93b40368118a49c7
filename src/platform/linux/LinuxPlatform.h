#pragma once

#include "platform/Platform.h"

#include <QStringList>

#include <memory>

// Owns the real Linux backends of every platform service.
class LinuxPlatform
{
public:
    // moduleFolders: where the modules loaded on first use (modem, media) are looked for;
    // empty: beside the program, then where they are installed.
    explicit LinuxPlatform(const QStringList& moduleFolders = {});
    ~LinuxPlatform();
    LinuxPlatform(const LinuxPlatform&) = delete;
    LinuxPlatform& operator=(const LinuxPlatform&) = delete;

    const Platform& context() const { return m_context; }

private:
    struct Backends;
    std::unique_ptr<Backends> m_backends;
    Platform m_context;
};
