#!/usr/bin/env bash
# Installs every Debian package needed to build, test, benchmark and screenshot Plarion.
# Run as root (or through sudo) on Debian 12. Safe to run again: apt-get skips what is there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev libgmock-dev
  libcurl4-openssl-dev
  xvfb xauth x11-apps x11-utils imagemagick xdotool
  fonts-wine fonts-dejavu-core fonts-wqy-microhei
  attr util-linux
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
