#pragma once

#include <blkid/blkid.h>

// The functions of libblkid that read a volume's UUID, from the library loaded at their first
// use: the program does not map libblkid at start-up. Each pointer has the type of libblkid's
// own declaration, so every call is checked as a direct one would be.
struct BlkidLibrary
{
    decltype(&blkid_new_probe_from_filename) new_probe_from_filename;
    decltype(&blkid_probe_enable_superblocks) probe_enable_superblocks;
    decltype(&blkid_probe_set_superblocks_flags) probe_set_superblocks_flags;
    decltype(&blkid_do_safeprobe) do_safeprobe;
    decltype(&blkid_probe_lookup_value) probe_lookup_value;
    decltype(&blkid_free_probe) free_probe;

    // The table, loaded at the first call and kept for the run; null when libblkid or one of
    // these functions is missing.
    static const BlkidLibrary* load();
};
