#!/usr/bin/env bash
# Installs every Debian package the client, its tools and its tests need.
# Idempotent: packages already present are left alone.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  # libraries
  libgtk-3-dev libwebkit2gtk-4.1-dev libasound2-dev libpng-dev libjpeg62-turbo-dev zlib1g-dev
  libboost-regex-dev libx11-dev libxext-dev
  # the browser control: the web process sandbox; the test web server (libsoup)
  bubblewrap xdg-dbus-proxy libsoup-3.0-dev
  # the desktop session's end (X session management)
  libsm-dev libice-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth openbox xdotool x11-utils x11-apps imagemagick trayer desktop-file-utils
  libgif-dev libstb-dev python3 fonts-arphic-uming fontconfig dbus-x11
  pulseaudio alsa-utils libasound2-plugins dbus-daemon
  # tests: the pointer shape the X server shows
  libxfixes-dev
  # the Debian package: dependencies computed by dpkg-shlibdeps (which CPack finds
  # ELF files for with file), the manual page checked with groff
  dpkg-dev file groff-base
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
