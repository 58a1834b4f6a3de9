#!/usr/bin/env bash
# Builds the Debian package qelto-client_<version>-1_<arch>.deb with CPack.
#
#   scripts/package.sh                     installs what is needed, builds a
#                                          release tree in build-release and
#                                          packages it into the top folder
#   scripts/package.sh BUILD-DIR [OUT-DIR] packages an existing build tree
#                                          (building only the program and its
#                                          desktop files if they are out of date)
#
# Prints the path of the package.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

if [ $# -eq 0 ]; then
  "$top/scripts/install-deps.sh"
  cmake -S "$top" -B "$top/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQELTO_BENCH=OFF >/dev/null
  build=$top/build-release
  out=$top
else
  build=$(cd "$1" && pwd)
  out=${2:-$build}
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)

cmake --build "$build" --target qelto-client qelto_package_files >/dev/null
work=$(mktemp -d "$out/.package-XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work" >cpack.log 2>&1) ||
  { cat "$work/cpack.log" >&2; exit 1; }
deb=$(find "$work" -maxdepth 1 -name '*.deb' -print -quit)
[ -n "$deb" ] || { cat "$work/cpack.log" >&2; echo "package.sh: cpack made no package" >&2; exit 1; }
mv -f "$deb" "$out/"
echo "$out/$(basename "$deb")"
