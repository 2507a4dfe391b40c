#!/usr/bin/env bash
# Starts the desktop program on a virtual X screen and saves a picture of its main window.
# Usage: scripts/screenshot.sh [output.png]   (default docs/screenshot.png)
# PLARION names the program to start (default build/bin/plarion, built first when missing).
set -euo pipefail
cd "$(dirname "$0")/.."
program=${PLARION:-build/bin/plarion}
output=${1:-docs/screenshot.png}
[ -x "$program" ] || bash scripts/build.sh
command -v xvfb-run >/dev/null && command -v import >/dev/null ||
  { echo "screenshot.sh needs xvfb-run and ImageMagick's import: run scripts/install-deps.sh" >&2; exit 1; }

# Runs inside the virtual screen: start, wait for the window, let it paint, take it, stop.
inside='
  program=$1 output=$2 title="KESTRIX - Plarion"
  QT_QPA_PLATFORM=xcb "$program" &
  pid=$!
  for _ in $(seq 100); do
    xwininfo -name "$title" >/dev/null 2>&1 && break
    sleep 0.1
  done
  sleep 1
  import -window "$title" "$output"
  kill "$pid"
'
xvfb-run --auto-servernum --server-args="-screen 0 800x600x24 -dpi 96" \
  bash -c "$inside" screenshot "$program" "$output"
echo "Saved $output"
