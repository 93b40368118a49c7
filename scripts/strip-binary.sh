#!/usr/bin/env bash
# Strips a binary for the Debian package as Debian's own packaging tools do: its symbols, and the
# .comment and .note sections, which hold only the compiler's name and version.
# scripts/package.sh makes it the build's strip program (CMAKE_STRIP); CMake calls it with the file.
set -euo pipefail
exec strip --remove-section=.comment --remove-section=.note "$@"
