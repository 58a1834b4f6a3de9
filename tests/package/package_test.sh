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
depends_names=$(echo "$depends" | tr ',|' '\n\n' | sed 's/^ *//; s/ .*//')
# Whether Depends names the package, or a name it provides (a library's ABI variant).
depends_on() {
  echo "$depends_names" | grep -qxF "$1" && return 0
  for provided in $(dpkg-query -W -f='${Provides}' "$1" 2>/dev/null | tr ',' ' ' | sed 's/([^)]*)//g'); do
    echo "$depends_names" | grep -qxF "$provided" && return 0
  done
  return 1
}
for package in libc6 libgtk-3-0 libx11-6; do
  depends_on "$package" || fail "Depends lacks $package: $depends"
done
echo "$info" | grep -q '^ Version: 2.0-1$' || fail "version"
echo "$info" | grep -q "^ Architecture: $arch$" || fail "architecture"

root=$tmp/root
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x"; exit 1; }
stray=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '^\./usr/' | grep -v '^\./$')
[ -z "$stray" ] || fail "files outside /usr: $stray"

# Every shared library the binary names comes from a package that Depends names.
binary=$root/usr/bin/qelto-client
libraries=$(ldd "$binary")
for soname in $(objdump -p "$binary" | awk '$1 == "NEEDED" {print $2}'); do
  path=$(echo "$libraries" | awk -v s="$soname" '$1 == s {print $3}')
  owner=$(dpkg -S "$(realpath "$path")" 2>/dev/null | head -n1 | cut -d: -f1)
  [ -n "$owner" ] || owner=$(dpkg -S "$path" 2>/dev/null | head -n1 | cut -d: -f1)
  [ -n "$owner" ] || { fail "no package holds $soname ($path)"; continue; }
  depends_on "$owner" || fail "Depends lacks $owner, which holds $soname"
done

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
