/*
 * An abstract interface whose implementations read and change the process's current directory.
 */
#pragma once

#include <QString>

// The process's current directory.
class CurrentDirectory
{
public:
    virtual ~CurrentDirectory() = default;
    virtual QString get() const = 0;
    virtual bool set(const QString& path) = 0;
};
