#pragma once

#include "platform/MediaEngine.h"

// The multimedia device's engines on Qt Multimedia.
class QtMediaEngines : public MediaEngines
{
public:
    std::unique_ptr<SoundEngine> createSound() override;
    std::unique_ptr<VideoEngine> createVideo() override;
};
