/*
 * Plays the desktop's alert sound through QApplication::beep.
 */
#include "platform/linux/LinuxBeeper.h"

#include <QApplication>

void LinuxBeeper::beep()
{
    QApplication::beep();
}
