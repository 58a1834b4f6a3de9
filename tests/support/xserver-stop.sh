#!/usr/bin/env bash
# Stops what xserver-start.sh started.
prefix=$1
[ -f "$prefix.pids" ] || exit 0
tac "$prefix.pids" | while read -r pid; do kill "$pid" 2>/dev/null; done
sleep 0.2
tac "$prefix.pids" | while read -r pid; do kill -9 "$pid" 2>/dev/null; done
rm -f "$prefix.pids" "$prefix.display"
exit 0
