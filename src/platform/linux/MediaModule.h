#pragma once

#include "platform/MediaEngine.h"

#include <QStringList>

// The multimedia engines on Qt Multimedia, loaded from their module ("pravento-media.so") the
// first time an engine is wanted (an alarm armed, the media viewer opened): the media
// framework, its plugins and the sound server's library stay out of the program's start-up.
// The module is looked for in the given folders in order; when none holds a usable one there
// are no engines, and the device plays nothing.
class MediaModule : public MediaEngines
{
public:
    static constexpr const char* FileName = "pravento-media.so";

    explicit MediaModule(const QStringList& folders);
    ~MediaModule() override;

    std::unique_ptr<SoundEngine> createSound() override;
    std::unique_ptr<VideoEngine> createVideo() override;

    // True once the module has been loaded.
    bool loaded() const { return m_engines != nullptr; }

private:
    MediaEngines* engines();

    QStringList m_folders;
    bool m_tried = false;
    MediaEngines* m_engines = nullptr;
};
