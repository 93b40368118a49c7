#pragma once

class Beeper;
class CurrentDirectory;
class Dialogs;
class HelpViewer;
class MachineInfo;
class MetafileRenderer;
class MediaEngines;
class Modem;
class OsInfo;
class ScreenMetrics;
class SystemClock;
class TelephoneLink;
class Timers;
class Volumes;
class Wallpaper;

// The operating-system services that windows and logic use. Windows receive this
// context and never reach for a real service themselves; tests hand in doubles.
struct Platform
{
    SystemClock* clock = nullptr;
    // The timers of whatever waits on time (the clock's tick, the alarm's rounds, a window's watch).
    Timers* timers = nullptr;
    Dialogs* dialogs = nullptr;
    Beeper* beeper = nullptr;
    CurrentDirectory* currentDirectory = nullptr;
    ScreenMetrics* screen = nullptr;
    HelpViewer* help = nullptr;
    OsInfo* os = nullptr;
    Volumes* volumes = nullptr;
    MachineInfo* machine = nullptr;
    Wallpaper* wallpaper = nullptr;
    MetafileRenderer* metafiles = nullptr;
    // The sound and video engines; a real backend loads its media framework on first use.
    MediaEngines* media = nullptr;
    // How the address book dials: a modem on a serial port, else the desktop's telephone
    // program (none: no such service).
    Modem* modem = nullptr;
    TelephoneLink* telephone = nullptr;
};
