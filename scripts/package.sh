#!/usr/bin/env bash
# Builds the Debian package plarion_<version>_<arch>.deb in build-package/, a release build of the
# programs alone. Install it with: sudo apt install ./build-package/plarion_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DPLARION_BUILD_TESTS=OFF -DPLARION_BUILD_BENCH=OFF >/dev/null
cmake --build build-package --parallel "$(nproc)"
cd build-package
cpack -G DEB
