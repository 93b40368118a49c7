#pragma once

// The system's short warning sound.
class Beeper
{
public:
    virtual ~Beeper() = default;
    virtual void beep() = 0;
};
