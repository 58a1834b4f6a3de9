#!/usr/bin/env bash
# Runs a command on the X server that xserver-start.sh started for PREFIX.
set -eu
prefix=$1
shift
export DISPLAY=":$(head -n1 "$prefix.display")"
export NO_AT_BRIDGE=1
export GDK_BACKEND=x11
exec "$@"
