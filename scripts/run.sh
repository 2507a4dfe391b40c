#!/usr/bin/env bash
# Builds everything and starts the desktop program (build/bin/plarion).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'TEXT'
There is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window cannot open.
Start it on a virtual screen instead:  xvfb-run -a bash scripts/run.sh
or take a picture of its window:       bash scripts/screenshot.sh   (saves docs/screenshot.png)
TEXT
  exit 1
fi
exec build/bin/plarion
