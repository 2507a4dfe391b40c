#!/usr/bin/env bash
# Installs the build under /usr in a temporary DESTDIR and uses it from there: the layout,
# plarion-cli's version and a real split, the desktop program's languages found in share/plarion,
# and the desktop entry, AppStream data and manual pages checked by their own tools.
# Usage: test_install.sh BUILD_FOLDER WINDOW_TEST APP_ID
set -euo pipefail
build=$1 window_test=$2 id=$3

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in desktop-file-validate appstreamcli groff; do
  command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/install-deps.sh"
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
usr=$root/usr

# The layout: the two programs alone in bin, their data in share/plarion, what the desktop reads.
[ "$(ls "$usr/bin")" = $'plarion\nplarion-cli' ] || fail "bin holds: $(ls "$usr/bin")"
expected=(
  share/plarion/license.txt
  share/plarion/Languages/LanguageCodes.csv
  share/plarion/Languages/German.lang.txt
  "share/applications/$id.desktop"
  "share/metainfo/$id.metainfo.xml"
  "share/icons/hicolor/scalable/apps/$id.svg"
  share/man/man1/plarion.1
  share/man/man1/plarion-cli.1
  share/bash-completion/completions/plarion-cli
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x$size/apps/$id.png")
done
for file in "${expected[@]}"; do
  [ -f "$usr/$file" ] || fail "$file is not installed"
done
for size in 16 256; do
  file "$usr/share/icons/hicolor/${size}x$size/apps/$id.png" | grep -q "$size x $size" ||
    fail "the ${size}-pixel icon is not $size x $size pixels"
done
grep -q '^MIT License' "$usr/share/plarion/license.txt" || fail "license.txt is not the licence"

# plarion-cli, run from the install.
version=$("$usr/bin/plarion-cli" --version)
[ "$version" = "plarion-cli 1.0 (KESTRIX Plarion)" ] || fail "--version says: $version"
work=$root/work
mkdir -p "$work/in"
for name in a b c; do echo "$name" >"$work/in/$name.txt"; done
# The run's journal goes to a state folder of the test's own.
export XDG_STATE_HOME=$work/state
"$usr/bin/plarion-cli" split --by amount --limit 2 --quiet "$work/in" "$work/out"
placed=$(cd "$work/out" && find . -type f | sort | tr '\n' ' ')
[ "$placed" = "./1/a.txt ./1/b.txt ./2/c.txt " ] || fail "the split placed: $placed"
[ "$(cat "$work/out/2/c.txt")" = c ] || fail "c.txt was not copied whole"
[ "$(ls "$work/state/plarion/runs" | wc -l)" = 1 ] || fail "the run left no journal"
plan=$("$usr/bin/plarion-cli" split --by date --date taken --dry-run "$work/in" "$work/taken")
grep -q '^0 by their metadata, 0 by their Takeout data, 0 by their names, 3 by their modification time$' <<<"$plan" ||
  fail "the date taken's dry run says: $plan"

# The desktop program's start-up, run from beside the installed program, in German.
cp "$window_test" "$usr/bin/"
env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=de_DE.UTF-8 QT_QPA_PLATFORM=offscreen \
  "$usr/bin/$(basename "$window_test")" -silent || fail "the installed window test failed"
rm "$usr/bin/$(basename "$window_test")"
# The installed desktop program itself starts and keeps running.
QT_QPA_PLATFORM=offscreen "$usr/bin/plarion" &
program=$!
sleep 0.5
kill -0 "$program" 2>/dev/null || fail "the installed plarion ended at start"
kill "$program"
wait "$program" 2>/dev/null || true

# The desktop's and the software centre's own checks.
desktop-file-validate "$usr/share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$usr/share/metainfo/$id.metainfo.xml" >"$root/appstream.log" ||
  { cat "$root/appstream.log"; fail "appstreamcli validate"; }
for page in "$usr"/share/man/man1/*.1; do
  warnings=$(groff -man -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done
echo "install: all checks passed"
