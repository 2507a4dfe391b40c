#!/usr/bin/env bash
# Installs what the build needs, then configures and builds everything into build/; arguments
# go to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja "$@" >/dev/null
cmake --build build --parallel "$(nproc)"
