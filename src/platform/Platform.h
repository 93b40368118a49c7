#pragma once

class Beeper;
class CurrentDirectory;
class Dialogs;
class HelpViewer;
class MachineInfo;
class MediaEngines;
class OsInfo;
class ScreenMetrics;
class SystemClock;
class Volumes;

// The operating-system services that windows and logic use. Windows receive this
// context and never reach for a real service themselves; tests hand in doubles.
struct Platform
{
    SystemClock* clock = nullptr;
    Dialogs* dialogs = nullptr;
    Beeper* beeper = nullptr;
    CurrentDirectory* currentDirectory = nullptr;
    ScreenMetrics* screen = nullptr;
    HelpViewer* help = nullptr;
    OsInfo* os = nullptr;
    Volumes* volumes = nullptr;
    MachineInfo* machine = nullptr;
    MediaEngines* media = nullptr;
};
