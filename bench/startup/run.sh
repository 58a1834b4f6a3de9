#!/usr/bin/env bash
# Start-up and memory of qelto-client against Debian's surf browser, side by
# side on one X server: medians of at least 5 runs of each and the ratios.
#   bench/startup/run.sh [RUNS] [BUILD-DIR] [--client-env NAME=VALUE]...
# Installs what the benchmark needs (surf, Xvfb, xdotool), builds the client
# in BUILD-DIR (default: build) and runs on a private Xvfb server.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-5}
build=${2:-build}
shift $(($# < 2 ? $# : 2))
[[ $build = /* ]] || build=$top/$build

need=()
for p in surf xvfb xdotool python3; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${need[@]}"
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  "$top/scripts/install-deps.sh"
  "$top/scripts/build.sh" "$(realpath --relative-to="$top" "$build")" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target qelto-client >/dev/null

prefix=$(mktemp -d)/xserver
trap '"$top/tests/support/xserver-stop.sh" "$prefix" >/dev/null 2>&1 || true; rm -rf "$(dirname "$prefix")"' EXIT
"$top/tests/support/xserver-start.sh" "$prefix" >/dev/null
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(awk '/MemTotal/ {printf "%.0f GiB", $2/1048576}' /proc/meminfo)," \
  "$(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -n1)"
echo "WebKitGTK $(dpkg-query -W -f='${Version}' libwebkit2gtk-4.1-0), surf $(dpkg-query -W -f='${Version}' surf)"
"$top/tests/support/on-display.sh" "$prefix" python3 -B "$top/bench/startup/startup_bench.py" \
  --client "$build/qelto-client" --runs "$runs" "$@"
