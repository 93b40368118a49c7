# Sourced by the benchmarks that need sound: starts a private PulseAudio server with a null sink
# (nothing is heard, the machine's own sound settings are left alone) and stops it on exit.
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no \
    --load=module-null-sink --load=module-native-protocol-unix >"$runtime/pulse.log" 2>&1 &
pulse_pid=$!
trap 'kill "$pulse_pid" 2>/dev/null || true; rm -rf "$runtime"' EXIT
for _ in $(seq 50); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
done
