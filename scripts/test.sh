#!/usr/bin/env bash
# Builds everything (a warning fails the build), checks the layout, that no two source files need
# each other, that no library reaches a layer above it and that the program's names follow the
# naming rules, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh -DPLARION_WERROR=ON
bash scripts/check-format.sh
python3 scripts/check-includes.py
python3 scripts/check-layers.py
# The program itself; the tests too would double the check's minutes.
bash scripts/check-names.sh src
export QT_QPA_PLATFORM=offscreen
cd build
ctest --output-on-failure --parallel "$(nproc)" --timeout 300
