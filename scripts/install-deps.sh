#!/usr/bin/env bash
# Installs every Debian package needed to build, test, benchmark, screenshot and package Plarion.
# Run as root (or through sudo) on Debian 12. Safe to run again: apt-get skips what is there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
  libgtest-dev libgmock-dev
  libimage-exiftool-perl fpart genisoimage rsync
  ffmpeg
  libcurl4-openssl-dev zlib1g-dev
  libexiv2-dev libheif-examples
  python3 openssl libbrotli1 libzstd1
  xvfb xauth x11-apps x11-utils imagemagick xdotool
  fontconfig fonts-wine fonts-dejavu-core fonts-wqy-microhei
  attr util-linux bindfs fuse3 libfuse3-dev
  clang clang-format clang-tidy
  librsvg2-bin
  desktop-file-utils appstream groff-base file dpkg-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The window's design font is Tahoma, which the program asks fontconfig for by name. Debian's Wine
# fonts carry one in a folder fontconfig does not search; its regular face is linked where it
# does. (Its bold face draws as thin as the regular one at the window's sizes, so bold is left to
# the emboldened regular face.)
tahoma=/usr/local/share/fonts/plarion/tahoma.ttf
if [ ! -e "$tahoma" ]; then
  $SUDO mkdir -p "$(dirname "$tahoma")"
  $SUDO ln -s /usr/share/wine/fonts/tahoma.ttf "$tahoma"
  $SUDO fc-cache -f "$(dirname "$tahoma")" >/dev/null
fi
