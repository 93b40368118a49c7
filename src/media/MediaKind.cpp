/*
 * Classifies a name by its upper-cased last four characters: "clip.avi" gives ".AVI", found in the
 * second list, so it is Playable.
 */
#include "media/MediaKind.h"

MediaKind mediaKind(const QString& name)
{
    const QString end = name.right(4).toUpper();
    if (QStringLiteral(".BMP.ICO.WMF").contains(end))
        return MediaKind::Picture;
    if (QStringLiteral(".WAV.AVI").contains(end))
        return MediaKind::Playable;
    return MediaKind::Other;
}
