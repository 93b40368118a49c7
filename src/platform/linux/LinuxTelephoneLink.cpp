/*
 * Hands a number to the desktop as a "tel:" link; an empty number fails at once.
 */
#include "platform/linux/LinuxTelephoneLink.h"

#include <QDesktopServices>
#include <QUrl>

bool LinuxTelephoneLink::call(const QString& number)
{
    if (number.isEmpty())
        return false;
    return QDesktopServices::openUrl(QUrl(QStringLiteral("tel:") + number));
}
