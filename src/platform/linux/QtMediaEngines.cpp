/*
 * Each call makes a new Qt Multimedia engine, owned by the caller through the returned pointer.
 */
#include "platform/linux/QtMediaEngines.h"

#include "platform/linux/QtSoundEngine.h"
#include "platform/linux/QtVideoEngine.h"

std::unique_ptr<SoundEngine> QtMediaEngines::createSound()
{
    return std::make_unique<QtSoundEngine>();
}

std::unique_ptr<VideoEngine> QtMediaEngines::createVideo()
{
    return std::make_unique<QtVideoEngine>();
}
