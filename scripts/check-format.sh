#!/usr/bin/env bash
# Checks that every tracked C++ file is laid out as .clang-format says; lists the files that
# are not and fails. To lay them out: git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
    echo "check-format: clang-format is not installed (scripts/install-deps.sh installs it)" >&2
    exit 1
fi
git ls-files -z '*.cpp' '*.h' | xargs -0 -P"$(nproc)" -n 20 clang-format --dry-run -Werror
