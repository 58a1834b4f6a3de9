#!/usr/bin/env bash
# Builds the Debian package from this build tree, unpacks it into a temporary
# root and checks what a player installs: the program runs from there, the
# desktop entry validates and finds its program and icon, the icons have the
# theme's sizes, the manual page renders, and the control data carries the
# computed dependencies and the site host.
#   package_test.sh SOURCE-DIR BUILD-DIR
set -uo pipefail
src=$1
build=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

deb=$("$src/scripts/package.sh" "$build" "$tmp/out") || { echo "FAIL: package.sh"; exit 1; }
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "qelto-client_2.0-1_${arch}.deb" ] || fail "package file name $(basename "$deb")"

info=$(dpkg-deb -I "$deb")
echo "$info"
depends=$(echo "$info" | sed -n 's/^ Depends: //p')
for lib in libc6 libgtk-3-0 libwebkit2gtk-4.1-0 libasound2 libpng16-16 libjpeg62-turbo libx11-6; do
  echo "$depends" | grep -Eq "(^|, )$lib( \(>= [^)]+\))?(,|$)" || fail "Depends lacks $lib: $depends"
done
echo "$info" | grep -q '^ Version: 2.0-1$' || fail "version"
echo "$info" | grep -q "^ Architecture: $arch$" || fail "architecture"

root=$tmp/root
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x"; exit 1; }
stray=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '^\./usr/' | grep -v '^\./$')
[ -z "$stray" ] || fail "files outside /usr: $stray"

# The unpacked program answers without a display.
version=$(env -u DISPLAY "$root/usr/bin/qelto-client" --version) || fail "qelto-client --version exit status"
[ "$(echo "$version" | head -n1)" = "qelto-client 2.0" ] || fail "--version says: $version"
host=$(echo "$version" | sed -n 's/^site //p')
[ -n "$host" ] || fail "--version names no site host"
echo "$info" | grep -qF "($host)" || fail "the description does not name the site host $host"

entry=$root/usr/share/applications/qelto-client.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
[ -x "$root/usr/bin/$exec_name" ] || fail "Exec=$exec_name is not in /usr/bin"
icon=$(sed -n 's/^Icon=//p' "$entry")
for size in 48 128 256; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png
  [ -f "$png" ] || { fail "no ${size}x${size} icon"; continue; }
  # Width, height and colour type from the PNG header: RGBA (6) keeps the icon's transparency.
  header=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(26); print(*struct.unpack(">16xIIxB", d))' "$png")
  [ "$header" = "$size $size 6" ] || fail "${size}x${size} icon header: $header"
done

man=$root/usr/share/man/man1/qelto-client.1.gz
warnings=$(zcat "$man" | groff -man -Tutf8 -ww -z 2>&1) || fail "manual page does not render"
[ -z "$warnings" ] || fail "manual page warnings: $warnings"
zcat "$man" | grep -qF "$host" || fail "the manual page does not name the site host"
[ -f "$root/usr/share/doc/qelto-client/copyright" ] || fail "no copyright file"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "package checks passed"
