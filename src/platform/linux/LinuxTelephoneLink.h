#pragma once

#include "platform/TelephoneLink.h"

// Opens "tel:" links with the desktop's registered handler.
class LinuxTelephoneLink : public TelephoneLink
{
public:
    bool call(const QString& number) override;
};
