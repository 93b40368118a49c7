#pragma once

#include <QString>

// The desktop's own telephone program, reached through a "tel:" link.
class TelephoneLink
{
public:
    virtual ~TelephoneLink() = default;
    // Hands the number to the program registered for "tel:" links; false when none took it.
    virtual bool call(const QString& number) = 0;
};
