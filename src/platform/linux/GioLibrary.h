#pragma once

// GIO first: its headers use the word Qt defines as a keyword.
#include <gio/gio.h>

#include <QString>

// The functions of GIO (with GObject and GLib beneath it) that the GSettings wallpaper calls,
// from libgio loaded at their first use: the program does not map GIO and what it depends on
// at start-up. Each pointer has the type of GIO's own declaration, so every call is checked as
// a direct one would be; only the linking is deferred.
struct GioLibrary
{
    decltype(&g_settings_schema_source_get_default) settings_schema_source_get_default;
    decltype(&g_settings_schema_source_lookup) settings_schema_source_lookup;
    decltype(&g_settings_schema_has_key) settings_schema_has_key;
    decltype(&g_settings_schema_unref) settings_schema_unref;
    decltype(&g_settings_new_full) settings_new_full;
    decltype(&g_settings_is_writable) settings_is_writable;
    decltype(&g_settings_set_string) settings_set_string;
    decltype(&g_settings_sync) settings_sync;
    decltype(&g_object_get) object_get;
    decltype(&g_object_unref) object_unref;
    decltype(&g_type_name) type_name;
    decltype(&g_filename_to_uri) filename_to_uri;
    decltype(&g_clear_error) clear_error;
    decltype(&g_free) free;

    // The table, loaded at the first call and kept for the run; null when GIO or one of these
    // functions is missing, and then `error` (if given) says which, in Italian.
    static const GioLibrary* load(QString* error = nullptr);
};
