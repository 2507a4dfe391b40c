#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into build-sanitize/ and
# runs every test there: a memory fault, a leak or undefined behaviour fails the test that met it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-sanitize -G Ninja -DPLARION_SANITIZE=ON -DPLARION_BUILD_BENCH=OFF >/dev/null
cmake --build build-sanitize --parallel "$(nproc)"
export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS=print_stacktrace=1
cd build-sanitize
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
