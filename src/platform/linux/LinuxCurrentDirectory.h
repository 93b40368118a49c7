/*
 * Declares the working-directory service whose get and set map onto QDir.
 */
#pragma once

#include "platform/CurrentDirectory.h"

// The process's working directory.
class LinuxCurrentDirectory : public CurrentDirectory
{
public:
    QString get() const override;
    bool set(const QString& path) override;
};
