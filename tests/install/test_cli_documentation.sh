#!/usr/bin/env bash
# The manual page and the bash completion know the options that plarion-cli --help lists, and no
# others; the completion offers the values the help names for --by, --date and --mode, the
# commands, and the recorded runs for undo.
# Usage: test_cli_documentation.sh PLARION_CLI MANUAL_PAGE COMPLETION
set -euo pipefail
cli=$1 page=$2 completion=$3

fail() { echo "FAIL: $*" >&2; exit 1; }
long_options() { grep -oE -- '--[a-z][a-z-]*' | sort -u; }

help=$("$cli" --help)
from_help=$(long_options <<<"$help")
# In the page's source a minus sign is written \-.
from_page=$(sed 's/\\-/-/g' "$page" | long_options)
[ "$from_page" = "$from_help" ] ||
  fail "options of the manual page and of --help differ:"$'\n'"$(diff <(echo "$from_help") <(echo "$from_page"))"

# What the completion offers, asked as bash asks it.
complete_words() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _plarion_cli
           printf "%s\n" "${COMPREPLY[@]}"' complete "$completion" "$@"
}
from_completion=$(complete_words plarion-cli split -- | sort -u)
[ "$from_completion" = "$from_help" ] ||
  fail "options of the completion and of --help differ:"$'\n'"$(diff <(echo "$from_help") <(echo "$from_completion"))"
for option in by date mode; do
  # The help names the values as "--by size|amount|date".
  values=$(grep -oE -- "--$option [a-z]+(\|[a-z]+)+" <<<"$help" | head -1 | cut -d' ' -f2 | tr '|' '\n')
  [ -n "$values" ] || fail "--help names no values for --$option"
  offered=$(complete_words plarion-cli split "--$option" '')
  [ "$offered" = "$values" ] || fail "--$option: the completion offers $(echo $offered), the help $(echo $values)"
done
[ "$(complete_words plarion-cli '')" = $'split\nundo\nhistory' ] ||
  fail "the completion does not offer the commands split, undo and history"
[ "$(complete_words plarion-cli undo --)" = --dry-run ] || fail "the completion of undo does not offer --dry-run"
# undo offers the recorded runs.
state=$(mktemp -d)
trap 'rm -rf "$state"' EXIT
mkdir -p "$state/plarion/runs"
touch "$state/plarion/runs/20261217-071500-123-4711.journal"
[ "$(XDG_STATE_HOME=$state complete_words plarion-cli undo 2026)" = 20261217-071500-123-4711 ] ||
  fail "the completion of undo does not offer the recorded runs"
for command in undo history; do
  grep -qF -- "plarion\\-cli $command" "$page" || fail "the manual page does not show $command"
done
echo "cli-documentation: all checks passed"
