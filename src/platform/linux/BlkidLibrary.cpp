/*
 * Loads libblkid at run time and fills the BlkidLibrary table with its six functions, once for the
 * whole run.
 */
#include "platform/linux/BlkidLibrary.h"

#include "platform/linux/SystemLibrary.h"

namespace {

struct LoadedBlkid
{
    BlkidLibrary table{};
    bool found = false;
};

LoadedBlkid loadBlkid()
{
    SystemLibrary library("libblkid.so.1");
    LoadedBlkid loaded;
    BlkidLibrary& t = loaded.table;
    // The && chain stops at the first function that is not found, which leaves `found` false.
    loaded.found = library.resolve("blkid_new_probe_from_filename", t.new_probe_from_filename)
                   && library.resolve("blkid_probe_enable_superblocks", t.probe_enable_superblocks)
                   && library.resolve("blkid_probe_set_superblocks_flags", t.probe_set_superblocks_flags)
                   && library.resolve("blkid_do_safeprobe", t.do_safeprobe)
                   && library.resolve("blkid_probe_lookup_value", t.probe_lookup_value)
                   && library.resolve("blkid_free_probe", t.free_probe);
    return loaded;
}

} // namespace

const BlkidLibrary* BlkidLibrary::load()
{
    // Loaded once, whichever of the volume queries running side by side asks first.
    static const LoadedBlkid loaded = loadBlkid();
    // Callers get either the complete table or null, never a partly filled one.
    return loaded.found ? &loaded.table : nullptr;
}
