#!/usr/bin/env bash
# Starts an Xvfb server on a free display for the tests; with "openbox", also a window manager.
# The screen is 1600 × 1200 pixels unless QELTO_SCREEN_SIZE gives another WIDTHxHEIGHT.
# Writes PREFIX.display (the display number) and PREFIX.pids; xserver-stop.sh ends both.
set -eu
prefix=$1
wm=${2:-}
here=$(dirname "$0")
"$here/xserver-stop.sh" "$prefix" || true
rm -f "$prefix.display" "$prefix.pids"

exec 3>"$prefix.display"
setsid Xvfb -displayfd 3 -screen 0 "${QELTO_SCREEN_SIZE:-1600x1200}x24" -nolisten tcp -noreset >"$prefix.log" 2>&1 </dev/null &
echo $! >>"$prefix.pids"
exec 3>&-
for _ in $(seq 100); do
  [ -s "$prefix.display" ] && break
  sleep 0.1
done
[ -s "$prefix.display" ] || { echo "Xvfb did not start"; cat "$prefix.log"; exit 1; }
export DISPLAY=":$(head -n1 "$prefix.display")"

if [ "$wm" = openbox ]; then
  setsid openbox --sm-disable >>"$prefix.log" 2>&1 </dev/null &
  echo $! >>"$prefix.pids"
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || { echo "openbox did not start"; exit 1; }
fi
echo "X server ready on $DISPLAY"
