#pragma once

#include "FakeBasics.h"
#include "FakeClock.h"
#include "FakeDialogs.h"
#include "FakeMachineInfo.h"
#include "FakeMedia.h"
#include "FakeMetafileRenderer.h"
#include "FakeTimers.h"
#include "FakeVolumes.h"
#include "FakeWallpaper.h"

#include "platform/Platform.h"
#include "platform/QtTimers.h"

// Every platform service as a test double, wired into one context.
struct FakePlatform
{
    FakeClock clock;
    // Time moves only when the test moves it; a test that needs the event loop's own time (a real
    // window manager's frame) hands realTimers to the windows instead.
    FakeTimers timers;
    QtTimers realTimers;
    FakeDialogs dialogs;
    FakeBeeper beeper;
    FakeCurrentDirectory currentDirectory;
    FakeScreen screen;
    FakeHelpViewer help;
    FakeOsInfo os;
    FakeVolumes volumes;
    FakeMachineInfo machine;
    FakeWallpaper wallpaper;
    FakeMetafileRenderer metafiles;
    FakeMedia media;

    Platform context()
    {
        Platform p;
        p.clock = &clock;
        p.timers = &timers;
        p.dialogs = &dialogs;
        p.beeper = &beeper;
        p.currentDirectory = &currentDirectory;
        p.screen = &screen;
        p.help = &help;
        p.os = &os;
        p.volumes = &volumes;
        p.machine = &machine;
        p.wallpaper = &wallpaper;
        p.metafiles = &metafiles;
        p.media = &media;
        return p;
    }
};
