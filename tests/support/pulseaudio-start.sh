#!/usr/bin/env bash
# Starts a PulseAudio daemon with a null sink for the tests, with PREFIX.runtime
# as its private XDG_RUNTIME_DIR (no system service, no session bus); ALSA's
# default device reaches it through the pulse plug-in. Writes PREFIX.pids;
# xserver-stop.sh PREFIX ends it.
set -eu
prefix=$1
here=$(dirname "$0")
"$here/xserver-stop.sh" "$prefix" || true
runtime="$prefix.runtime"
rm -rf "$runtime"
mkdir -p -m 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
unset PULSE_SERVER DBUS_SESSION_BUS_ADDRESS
setsid pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
  -L module-native-protocol-unix -L "module-null-sink sink_name=nullsink" -L module-always-sink \
  >"$prefix.log" 2>&1 </dev/null &
echo $! >"$prefix.pids"
for _ in $(seq 100); do
  pactl info >/dev/null 2>&1 && break
  sleep 0.1
done
pactl info >/dev/null 2>&1 || { echo "pulseaudio did not start"; cat "$prefix.log"; exit 1; }
echo "pulseaudio ready in $runtime"
