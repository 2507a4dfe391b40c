#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs them, one after the other,
# each for SECONDS (default 120). Names choose targets: scripts/fuzz.sh 300 fuzz_inifile
# Each target starts from its seeds in fuzz/corpus/NAME/ and grows a working corpus in
# build-fuzz/corpus/NAME/; a crashing input is written to build-fuzz/ as crash-*.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}
shift || true
bash scripts/install-deps.sh
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DPLARION_FUZZ=ON -DPLARION_BUILD_GUI=OFF \
    -DPLARION_BUILD_TESTS=OFF -DPLARION_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz --parallel "$(nproc)"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(cd build-fuzz/bin && ls fuzz_* 2>/dev/null)
fi
for t in "${targets[@]}"; do
  name=${t#fuzz_}
  mkdir -p "build-fuzz/corpus/$name"
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  echo "== $t for ${seconds}s"
  (cd build-fuzz && "bin/$t" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
      "corpus/$name" "${seeds[@]/#/../}")
done
