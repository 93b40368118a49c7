# The Debian package, made by CPack from the install rules: `cpack -G DEB` in a build configured
# with -DCMAKE_INSTALL_PREFIX=/usr (scripts/package.sh does both).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pravento)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Pravento developers")
set(CPACK_PACKAGE_CONTACT "The Pravento developers <pravento@pravento.github.io>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "clock with alarm, address book and other small utilities")
set(CPACK_PACKAGE_DESCRIPTION "Pravento gathers everyday desktop tools in one small window with an Italian
user interface: the clock with an alarm that plays a sound, the system date
with a month calendar, system information and the space of a volume; an
address book kept in a database file; the desktop wallpaper, a viewer for
pictures, sounds and videos, and password-based encoding of a file.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PRAVENTO_HOMEPAGE})
# The libraries the binaries link, with their versions, as dpkg-shlibdeps finds them...
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# ...and what is only loaded at run time: the address book's SQLite driver, GStreamer's
# elements that read and play a WAV file (wavparse is in -good), GIO for the wallpaper in
# GSettings and libblkid for a volume's UUID (both opened at their first use), and the face
# that stands in for those the windows are laid out for.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, libglib2.0-0, libblkid1, fonts-dejavu-core")
# What a desktop install should have: the faces the windows are laid out for (without them the
# windows draw with fonts-dejavu-core's, narrowed), the desktop's own file dialogs, sound through the sound
# server, videos' codecs, Qt's texts in Italian, Wayland should X11 be missing, and the system's
# cryptographic library for the fast digest of a file's safety copy (Qt's own code otherwise).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-dejavu-extra, fonts-liberation2, qt6-gtk-platformtheme, gstreamer1.0-pulseaudio, gstreamer1.0-libav, qt6-translations-l10n, qt6-wayland, libssl3")
# The package's folders are 0755 whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
