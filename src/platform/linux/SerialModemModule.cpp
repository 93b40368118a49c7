// The module that holds the serial modem (see ModemModule): one entry point that makes it.
#include "platform/linux/SerialModem.h"

extern "C" Q_DECL_EXPORT Modem* pravento_serial_modem(const QStringList* candidates)
{
    return new SerialModem(candidates ? *candidates : QStringList());
}
