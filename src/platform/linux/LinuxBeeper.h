#pragma once

#include "platform/Beeper.h"

// The desktop's own alert sound.
class LinuxBeeper : public Beeper
{
public:
    void beep() override;
};
