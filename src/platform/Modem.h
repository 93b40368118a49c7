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
};
