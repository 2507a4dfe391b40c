#!/usr/bin/env bash
# Builds the Debian package with CPack and checks its name, files and control fields, then unpacks
# it and runs plarion-cli from there. Skipped (exit status 77) where the Debian tools are missing.
# Usage: test_package.sh BUILD_FOLDER VERSION APP_ID
set -euo pipefail
build=$1 version=$2 id=$3

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log"; fail cpack; }
deb=$out/plarion_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb"); made: $(ls "$out")"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = plarion ] || fail "Package: $(field Package)"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
  [[ ", $depends," == *", $library "* ]] || fail "Depends lacks $library: $depends"
done
recommends=$(field Recommends)
for font in fonts-wine fonts-wqy-microhei; do
  [[ $recommends == *$font* ]] || fail "Recommends lacks $font: $recommends"
done

dpkg-deb --contents "$deb" | awk '{print $6}' >"$out/files"
for file in ./usr/bin/plarion ./usr/bin/plarion-cli \
  ./usr/share/plarion/license.txt ./usr/share/plarion/Languages/LanguageCodes.csv \
  "./usr/share/applications/$id.desktop" "./usr/share/metainfo/$id.metainfo.xml" \
  "./usr/share/icons/hicolor/scalable/apps/$id.svg" "./usr/share/icons/hicolor/48x48/apps/$id.png" \
  ./usr/share/man/man1/plarion-cli.1 ./usr/share/bash-completion/completions/plarion-cli \
  ./usr/share/doc/plarion/copyright; do
  grep -qxF "$file" "$out/files" || fail "the package lacks $file"
done
outside=$(grep -v '^\./usr/' "$out/files" | grep -vx '\./' || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"

# The packaged programs find their data where the package puts it.
dpkg-deb --extract "$deb" "$out/root"
"$out/root/usr/bin/plarion-cli" --version >/dev/null || fail "the packaged plarion-cli does not run"
echo "package: all checks passed"
