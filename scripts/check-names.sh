#!/usr/bin/env bash
# Checks the naming rules of .clang-tidy over the C++ files of the given folders (default: src
# tests bench), e.g. `bash scripts/check-names.sh src/history tests/history`; prints what breaks
# them and fails when anything does. Needs a configured build/ (compile_commands.json).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
if [[ ! -f "$build/compile_commands.json" ]]; then
    echo "check-names: no $build/compile_commands.json; configure the build first" >&2
    exit 2
fi
folders=("$@")
[[ ${#folders[@]} -gt 0 ]] || folders=(src tests bench)
alternatives=$(IFS='|'; echo "${folders[*]%/}")
# The libraries' headers are found through their include roots in the build (build/include/X/X is
# src/X), and clang-tidy names them by that path.
roots=()
for folder in "${folders[@]%/}"; do
    case "$folder" in
        src) roots+=("$build/include/[a-z]+/[a-z]+") ;;
        src/*) roots+=("$build/include/${folder#src/}/${folder#src/}") ;;
    esac
done
[[ ${#roots[@]} -eq 0 ]] || alternatives+="|$(IFS='|'; echo "${roots[*]}")"
# Headers are checked where they lie in the given folders, as part of the files that include them.
output=$(run-clang-tidy -p "$build" -quiet -j "$(nproc)" \
    -header-filter="^$PWD/($alternatives)/.*\\.h\$" "^$PWD/($alternatives)/" 2>/dev/null || true)
# clang-tidy colours its findings; a header is reported once for every file that includes it.
findings=$(sed 's/\x1b\[[0-9;]*m//g' <<<"$output" | grep -E ': (warning|error): ' | sort -u || true)
if [[ -n "$findings" ]]; then
    echo "$findings"
    echo "check-names: $(wc -l <<<"$findings") names break the rules of .clang-tidy" >&2
    exit 1
fi
