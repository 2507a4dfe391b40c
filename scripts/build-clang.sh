#!/usr/bin/env bash
# Builds everything with clang into build-clang/, warnings as errors: the second compiler finds
# what gcc lets pass (deprecated library types, missed enum values). The test command builds with
# gcc only, to keep within its time; run this before committing a change to the code.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset clang -DPLARION_WERROR=ON >/dev/null
cmake --build --preset clang --parallel "$(nproc)"
