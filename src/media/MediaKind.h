#pragma once

#include <QString>

// What the media viewer does with a chosen file, decided by the end of its name only.
enum class MediaKind {
    Picture,  // shown in the viewer window
    Playable, // a sound or a video, played by the viewer's device
    Other     // nothing: the selection loop ends
};

// The last four characters of the name (the whole name when shorter), in upper case, looked
// for anywhere in ".BMP.ICO.WMF", then in ".WAV.AVI".
MediaKind mediaKind(const QString& name);
