// The module that holds the engines on Qt Multimedia (see MediaModule): one entry point that
// makes their maker.
#include "platform/linux/QtMediaEngines.h"

extern "C" Q_DECL_EXPORT MediaEngines* pravento_media_engines()
{
    return new QtMediaEngines;
}
