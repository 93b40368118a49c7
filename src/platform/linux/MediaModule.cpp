#include "platform/linux/MediaModule.h"

#include "platform/linux/ModuleEntry.h"

namespace {
using MakeEngines = MediaEngines* (*)();
} // namespace

MediaModule::MediaModule(const QStringList& folders)
    : m_folders(folders)
{
}

// The engines' maker is deleted while the module is still loaded; the module itself stays for
// the rest of the run (engines made by it may outlive this object until the program ends).
MediaModule::~MediaModule()
{
    delete m_engines;
}

MediaEngines* MediaModule::engines()
{
    if (m_tried)
        return m_engines;
    m_tried = true;
    if (const auto make = reinterpret_cast<MakeEngines>(moduleEntry(m_folders, FileName, "pravento_media_engines")))
        m_engines = make();
    return m_engines;
}

std::unique_ptr<SoundEngine> MediaModule::createSound()
{
    MediaEngines* e = engines();
    return e ? e->createSound() : nullptr;
}

std::unique_ptr<VideoEngine> MediaModule::createVideo()
{
    MediaEngines* e = engines();
    return e ? e->createVideo() : nullptr;
}
