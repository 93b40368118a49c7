#pragma once

#include <QString>

// What the running kernel says of itself (uname).
struct KernelIdentity
{
    QString systemName; // e.g. "Linux"
    QString release;    // e.g. "6.1.0-18-amd64"
    QString machine;    // e.g. "x86_64"
};

class OsInfo
{
public:
    virtual ~OsInfo() = default;
    virtual KernelIdentity kernel() const = 0;
};
