#!/usr/bin/env bash
# The package as a Debian packager checks it: lintian with every note shown (-I --pedantic) finds
# no error, no warning and no note on hardening or stripping (other notes are shown), and every
# override the package ships still matches a note. And every file the package's build compiled
# had Debian's hardening flags, at the optimisation fortifying needs: the overrides say why
# lintian finds no checked function, this shows that fortifying was on.
# It runs where the package was made for the tests (PRAVENTO_PACKAGE: CI, or
# PRAVENTO_TEST_INSTALL=1 with scripts/test.sh) and is skipped (exit 77) elsewhere.
set -euo pipefail
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }
deb=${PRAVENTO_PACKAGE:-}
[[ -f $deb ]] || skip "no package made for the tests (PRAVENTO_PACKAGE): runs on CI or with PRAVENTO_TEST_INSTALL=1"
command -v lintian >/dev/null || fail "lintian is not installed (scripts/install-deps.sh package installs it)"
deb=$(realpath "$deb")
commands=$(dirname "$deb")/compile_commands.json
[[ -f $commands ]] || fail "no compile_commands.json beside the package: $commands"

status=0
out=$(mktemp)
trap 'rm -f "$out"' EXIT
lintian -I --pedantic --show-overrides --fail-on error,warning "$deb" >"$out" 2>&1 || status=$?
cat "$out"
((status == 0)) || fail "lintian found an error or a warning (status $status)"
if grep -E '^[EW]: |^[IP]: [^ ]+ (hardening-|binary-has-unneeded-section)|(unused|mismatched|malformed)-override' "$out"; then
    fail "lintian: the lines above"
fi

# Each compile command, read as the compiler does: the last of the options that cancel each other.
/usr/bin/python3 - "$commands" <<'PY' || status=1
import json, shlex, sys
bad = 0
entries = json.load(open(sys.argv[1]))
for e in entries:
    args = e["arguments"] if "arguments" in e else shlex.split(e["command"])
    fortify = None
    level = None
    for a in args:
        if a.startswith("-D_FORTIFY_SOURCE="):
            fortify = a.split("=", 1)[1]
        elif a == "-U_FORTIFY_SOURCE":
            fortify = None
        elif a.startswith("-O"):
            level = a[2:]
    missing = [f for f in ("-fstack-protector-strong", "-Werror=format-security") if f not in args]
    if fortify != "2" or level != "2" or missing:
        bad += 1
        print(f"{e['file']}: _FORTIFY_SOURCE={fortify}, -O{level}, missing {missing}")
print(f"{len(entries)} files compiled, {bad} without Debian's hardening flags at -O2")
sys.exit(1 if bad or not entries else 0)
PY
((status == 0)) || fail "files compiled without Debian's flags (above)"
echo "lintian: no error, no warning; every file compiled with Debian's flags"
