#pragma once

#include "platform/Platform.h"

#include <memory>
#include <vector>

// Owns the real Linux backends of every platform service.
class LinuxPlatform
{
public:
    LinuxPlatform();
    ~LinuxPlatform();
    LinuxPlatform(const LinuxPlatform&) = delete;
    LinuxPlatform& operator=(const LinuxPlatform&) = delete;

    const Platform& context() const { return m_context; }

private:
    struct Backends;
    std::unique_ptr<Backends> m_backends;
    Platform m_context;
};
