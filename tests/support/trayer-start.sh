#!/usr/bin/env bash
# Starts an Xvfb server for PREFIX (xserver-start.sh) with trayer, an XEmbed
# system tray, docked at the bottom right; xserver-stop.sh ends all of them.
set -eu
prefix=$1
here=$(dirname "$0")
"$here/xserver-start.sh" "$prefix"
export DISPLAY=":$(head -n1 "$prefix.display")"
setsid trayer --edge bottom --align right --widthtype request --heighttype pixel --height 32 \
  --transparent false --tint 0xffffff --SetDockType true --expand false >>"$prefix.log" 2>&1 </dev/null &
echo $! >>"$prefix.pids"
for _ in $(seq 100); do
  xwininfo -root -tree 2>/dev/null | grep -qi '"trayer"' && break
  sleep 0.1
done
xwininfo -root -tree | grep -qi '"trayer"' || { echo "trayer did not start"; cat "$prefix.log"; exit 1; }
echo "trayer ready on $DISPLAY"
