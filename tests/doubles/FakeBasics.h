/*
 * Supplies test doubles for the platform interfaces. Each overrides the virtual calls with public
 * fields that a test sets beforehand or reads afterwards. Only the directory double acts on the
 * process: it changes its real current directory.
 */
#pragma once

#include "platform/Beeper.h"
#include "platform/CurrentDirectory.h"
#include "platform/HelpViewer.h"
#include "platform/OsInfo.h"
#include "platform/ScreenMetrics.h"

#include <QDir>
#include <QStringList>

class FakeBeeper : public Beeper
{
public:
    // Tests compare this count with the number of message boxes, one beep with each.
    int count = 0;
    void beep() override { ++count; }
};

// Follows the real current directory, so that code which opens relative names sees it,
// and records every change.
class FakeCurrentDirectory : public CurrentDirectory
{
public:
    QStringList changes;
    QString get() const override { return QDir::currentPath(); }
    bool set(const QString& path) override
    {
        // Every requested path is recorded, even one the real change then refuses.
        changes << path;
        return QDir::setCurrent(path);
    }
};

class FakeOsInfo : public OsInfo
{
public:
    // Public so that a test can change what the double reports.
    KernelIdentity identity{"Linux", "6.1.0-28-amd64", "x86_64"};
    KernelIdentity kernel() const override { return identity; }
};

// An 800 x 600 screen at 15 twips per pixel, 16 bits per pixel, unless changed.
class FakeScreen : public ScreenMetrics
{
public:
    // Public fields, read back unchanged by each override, so a test can set any screen it needs.
    double width = 12000, height = 9000, tppX = 15, tppY = 15, ratio = 1;
    int bits = 16, planeCount = 1;
    double widthTwips() const override { return width; }
    double heightTwips() const override { return height; }
    double twipsPerPixelX() const override { return tppX; }
    double twipsPerPixelY() const override { return tppY; }
    double devicePixelRatio() const override { return ratio; }
    int bitsPerPixel() const override { return bits; }
    int planes() const override { return planeCount; }
};

class FakeHelpViewer : public HelpViewer
{
public:
    QStringList requests;
    void showContents(const QString& helpFile, QWidget*) override { requests << helpFile; }
};
