#!/usr/bin/env bash
# Builds everything (a warning fails the build), checks the layout, that no two source files need
# each other and that no library reaches a layer above it, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh -DPLARION_WERROR=ON
bash scripts/check-format.sh
python3 scripts/check-includes.py
python3 scripts/check-layers.py
export QT_QPA_PLATFORM=offscreen
cd build
ctest --output-on-failure --parallel "$(nproc)" --timeout 300
