/*
 * Loads libgio once and fills the GioLibrary table by symbol name. It stops at the first name that
 * cannot be resolved and keeps the library's error text. The result lives in a function-local
 * static, so every load() hands out the same table or repeats the same failure.
 */
#include "platform/linux/GioLibrary.h"

#include "platform/linux/SystemLibrary.h"

namespace {

struct LoadedGio
{
    GioLibrary table{};
    QString error; // empty when the whole table was found
};

LoadedGio loadGio()
{
    SystemLibrary library("libgio-2.0.so.0");
    LoadedGio loaded;
    GioLibrary& t = loaded.table;
    // The && chain stops at the first missing symbol; the later pointers stay null, and error()
    // reports that one name.
    const bool found = library.resolve("g_settings_schema_source_get_default", t.settings_schema_source_get_default)
                       && library.resolve("g_settings_schema_source_lookup", t.settings_schema_source_lookup)
                       && library.resolve("g_settings_schema_has_key", t.settings_schema_has_key)
                       && library.resolve("g_settings_schema_unref", t.settings_schema_unref)
                       && library.resolve("g_settings_new_full", t.settings_new_full)
                       && library.resolve("g_settings_is_writable", t.settings_is_writable)
                       && library.resolve("g_settings_set_string", t.settings_set_string)
                       && library.resolve("g_settings_sync", t.settings_sync)
                       && library.resolve("g_object_get", t.object_get)
                       && library.resolve("g_object_unref", t.object_unref)
                       && library.resolve("g_type_name", t.type_name)
                       && library.resolve("g_filename_to_uri", t.filename_to_uri)
                       && library.resolve("g_clear_error", t.clear_error) && library.resolve("g_free", t.free);
    if (!found)
        loaded.error = library.error();
    return loaded;
}

} // namespace

const GioLibrary* GioLibrary::load(QString* error)
{
    // Loaded once, whichever thread asks first; a library that is missing stays missing.
    static const LoadedGio loaded = loadGio();
    // A partly filled table is never handed out: any resolve failure makes every call return null.
    if (!loaded.error.isEmpty()) {
        if (error)
            *error = loaded.error;
        return nullptr;
    }
    return &loaded.table;
}
