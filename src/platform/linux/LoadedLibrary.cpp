#include "platform/LoadedLibrary.h"

#include <dlfcn.h>

void* loadedFunction(const char* library, const char* name)
{
    // The reference taken here is kept: the functions handed out stay valid for good, even
    // if whoever loaded the library first lets it go.
    void* handle = ::dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    return handle ? ::dlsym(handle, name) : nullptr;
}
