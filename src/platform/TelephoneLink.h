#pragma once

#include <QString>

// The desktop's own telephone program, reached through a "tel:" link.
class TelephoneLink
{
public:
    virtual ~TelephoneLink() = default;
    // Hands the number to the program registered for "tel:" links; false when none took it.
    virtual bool call(const QString& number) = 0;

    // The link the address book uses, set once at start-up (none: no handler service).
    static TelephoneLink* standard() { return s_standard; }
    static void setStandard(TelephoneLink* link) { s_standard = link; }

private:
    static inline TelephoneLink* s_standard = nullptr;
};
