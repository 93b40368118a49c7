/*
 * Builds every Linux backend in one heap block and hands out plain pointers to them through the
 * Platform context. The context owns nothing: its pointers are valid only while this LinuxPlatform
 * lives, which is why copying is deleted.
 */
#include "platform/linux/LinuxPlatform.h"

#include "platform/QtTimers.h"
#include "platform/linux/HelperMetafileRenderer.h"
#include "platform/linux/LinuxBeeper.h"
#include "platform/linux/LinuxCurrentDirectory.h"
#include "platform/linux/LinuxDialogs.h"
#include "platform/linux/LinuxHelpViewer.h"
#include "platform/linux/LinuxMachineInfo.h"
#include "platform/linux/LinuxOsInfo.h"
#include "platform/linux/LinuxScreenMetrics.h"
#include "platform/linux/LinuxSystemClock.h"
#include "platform/linux/LinuxTelephoneLink.h"
#include "platform/linux/LinuxVolumes.h"
#include "platform/linux/LinuxWallpaper.h"
#include "platform/linux/MediaModule.h"
#include "platform/linux/ModemModule.h"

// Members are built in declaration order and destroyed in reverse order; only the modem and media
// modules take the folder list.
struct LinuxPlatform::Backends
{
    LinuxSystemClock clock;
    QtTimers timers;
    LinuxDialogs dialogs;
    LinuxBeeper beeper;
    LinuxCurrentDirectory currentDirectory;
    LinuxScreenMetrics screen;
    LinuxHelpViewer help;
    LinuxOsInfo os;
    LinuxVolumes volumes;
    LinuxMachineInfo machine;
    LinuxWallpaper wallpaper;
    ModemModule modem;
    LinuxTelephoneLink telephone;
    HelperMetafileRenderer metafiles;
    MediaModule media;

    explicit Backends(const QStringList& moduleFolders)
        : modem(moduleFolders)
        , media(moduleFolders)
    {
    }
};

// An empty folder list is replaced by the modem module's standard folders, and the media module is
// given that same list.
LinuxPlatform::LinuxPlatform(const QStringList& moduleFolders)
    : m_backends(std::make_unique<Backends>(moduleFolders.isEmpty() ? ModemModule::standardFolders() : moduleFolders))
{
    // Each service in the context points into m_backends, which is already built when the body
    // runs.
    m_context.clock = &m_backends->clock;
    m_context.timers = &m_backends->timers;
    m_context.dialogs = &m_backends->dialogs;
    m_context.beeper = &m_backends->beeper;
    m_context.currentDirectory = &m_backends->currentDirectory;
    m_context.screen = &m_backends->screen;
    m_context.help = &m_backends->help;
    m_context.os = &m_backends->os;
    m_context.volumes = &m_backends->volumes;
    m_context.machine = &m_backends->machine;
    m_context.wallpaper = &m_backends->wallpaper;
    m_context.modem = &m_backends->modem;
    m_context.telephone = &m_backends->telephone;
    m_context.metafiles = &m_backends->metafiles;
    m_context.media = &m_backends->media;
}

LinuxPlatform::~LinuxPlatform() = default;
