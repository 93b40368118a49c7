#pragma once

#include <QString>
#include <QStringList>

// A telephone modem on a serial port, spoken to with AT commands.
class Modem
{
public:
    virtual ~Modem() = default;

    // The serial ports on which a modem answers, by their system names.
    virtual QStringList ports() = 0;
    // Resets the modem on the port and dials the number (digits only). True when the modem
    // dialled; otherwise error says why in Italian and the port is closed again.
    virtual bool dial(const QString& port, const QString& number, QString& error) = 0;
    // Hangs up and closes the port; does nothing when no call is up.
    virtual void hangUp() = 0;

    // The modem the address book dials with, set once at start-up (none: no modem service).
    static Modem* standard() { return s_standard; }
    static void setStandard(Modem* modem) { s_standard = modem; }

private:
    static inline Modem* s_standard = nullptr;
};
