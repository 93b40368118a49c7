#!/usr/bin/env bash
# Installs what is needed, builds Pravento and runs its whole test suite headless; on CI it also
# builds the Debian package, which a test installs, runs and purges.
# The sound tests play into a private PulseAudio server with a null sink, started here
# and stopped at the end; nothing touches the machine's clock or desktop settings.
# On CI, or where PRAVENTO_TEST_SANITIZE=1 asks for it, the suite then runs once more in a build
# with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan, or $ASAN_BUILD_DIR).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
asan_build=${ASAN_BUILD_DIR:-$top/build-asan}
bash "$top/scripts/install-deps.sh" test
# A warning fails the build here, as it does on CI.
BUILD_DIR="$build" "$top/scripts/build.sh" -DPRAVENTO_WERROR=ON
[[ ${CI:-} == true ]] && export PRAVENTO_TEST_SANITIZE=1
if [[ ${PRAVENTO_TEST_SANITIZE:-} == 1 ]]; then
    BUILD_DIR="$asan_build" "$top/scripts/build.sh" -DPRAVENTO_SANITIZE=ON
fi

runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
pulse_pid=""
cleanup() {
    [[ -n "$pulse_pid" ]] && kill "$pulse_pid" 2>/dev/null || true
    rm -rf "$runtime"
}
trap cleanup EXIT

# A private sound server whose only output is a null sink; its monitor is recorded by the tests.
pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no \
    --load=module-null-sink --load=module-native-protocol-unix >"$runtime/pulse.log" 2>&1 &
pulse_pid=$!
for _ in $(seq 50); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
done
if pactl info >/dev/null 2>&1; then
    export PRAVENTO_TEST_SINK=null
else
    echo "warning: the private sound server did not start; tests that record sound will be skipped" >&2
fi

# The Debian package is built, and tests install it on this machine and in a fresh Debian root,
# run it and purge it, and build it again to compare: on CI's throw-away machine (CI=true), or
# where PRAVENTO_TEST_INSTALL=1 (this machine) or PRAVENTO_TEST_FRESH=1 (a fresh root) asks for it.
[[ ${CI:-} == true ]] && export PRAVENTO_TEST_INSTALL=1
if [[ ${PRAVENTO_TEST_INSTALL:-} == 1 || ${PRAVENTO_TEST_FRESH:-} == 1 ]]; then
    PRAVENTO_PACKAGE=$("$top/scripts/package.sh")
    export PRAVENTO_PACKAGE
fi

cd "$build"
status=0
ctest --output-on-failure -j"$(nproc)" "$@" || status=$?

# On CI each fuzz target runs for a bounded time; a crash it finds is kept as a test input.
if [[ ${CI:-} == true ]]; then
    "$top/scripts/fuzz.sh" || status=$?
fi

if [[ ${PRAVENTO_TEST_SANITIZE:-} == 1 ]]; then
    echo "The suite under AddressSanitizer and UndefinedBehaviorSanitizer ($asan_build):"
    # Leaks are not reported: Qt, GLib, GStreamer and PulseAudio keep what they allocate once
    # (types, plugins, caches) until the process ends, and the reports would drown our own.
    # Undefined behaviour stops the program at its first report (it is built not to recover).
    # The installed package is the plain build's: it is not run again.
    (cd "$asan_build" &&
        ASAN_OPTIONS=detect_leaks=0:abort_on_error=0:strict_init_order=1 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --output-on-failure -j"$(nproc)" -E '^(installed_package|fresh_install|reproducible_package)$' "$@") || status=$?
fi
exit "$status"
