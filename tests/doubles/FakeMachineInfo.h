/*
 * Stands in for the machine's facts as raw text and values that a test can overwrite before the
 * code under test reads them. Each override returns its field unchanged, so a parser sees exactly
 * the stored text.
 */
#pragma once

#include "platform/MachineInfo.h"

// A small Debian 12 machine with two screens, unless changed.
class FakeMachineInfo : public MachineInfo
{
public:
    QString release = "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
                      "NAME=\"Debian GNU/Linux\"\n"
                      "VERSION_ID=\"12\"\n"
                      "VERSION=\"12 (bookworm)\"\n"
                      "ID=debian\n";
    // Two processor blocks, each ended by a blank line and both with the same model and core
    // count, so code that counts blocks finds two while each block repeats the core figure.
    QString cpu = "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz\n"
                  "cpu cores\t: 4\n\n"
                  "processor\t: 1\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz\n"
                  "cpu cores\t: 4\n\n";
    // MemFree and MemAvailable differ, so a test can tell which of the two a reader shows.
    QString mem = "MemTotal:        8052216 kB\nMemFree:          512000 kB\nMemAvailable:    4026108 kB\n"
                  "SwapTotal:       2097148 kB\nSwapFree:        2097148 kB\n";
    QString host = "scrivania";
    double uptime = 93784; // 1 day, 2 h 3 min 4 s
    QList<ScreenFacts> screenList{{"HDMI-1", {1920, 1080}, {527, 296}, 96, 60, 24, true},
                                  {"DP-2", {1280, 1024}, {376, 301}, 96, 75, 24, false}};

    QString osRelease() const override { return release; }
    QString cpuInfo() const override { return cpu; }
    QString memInfo() const override { return mem; }
    QString hostName() const override { return host; }
    double uptimeSeconds() const override { return uptime; }
    QList<ScreenFacts> screens() const override { return screenList; }
};
