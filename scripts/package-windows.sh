#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What a Windows player downloads, made from a Windows build folder (scripts/test-windows.sh
# makes one): pykora-<version>-windows-x64.zip and the installer pykora-<version>-setup.exe,
# both in <build>/package.
#   scripts/package-windows.sh [build folder]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$here/build-windows}" && pwd)"

"$here/scripts/install-deps.sh" windows >&2

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
out="$build/package"
stage="$out/stage"
rm -rf "$out"
mkdir -p "$stage"

x86_64-w64-mingw32-strip -o "$stage/pykora.exe" "$build/src/app/pykora.exe"
x86_64-w64-mingw32-strip -o "$stage/pykora-cli.exe" "$build/src/cli/pykora-cli.exe"
cp "$here/dist/windows/pykora.ico" "$stage/"

# Notepad reads UTF-8 with a byte order mark and CR LF line ends on every Windows.
to_windows_text() {
    printf '\xEF\xBB\xBF'
    sed 's/\r$//; s/$/\r/' "$1"
}
to_windows_text "$here/README.ja.md" >"$stage/README-ja.txt"
to_windows_text "$here/COPYING" >"$stage/COPYING.txt"

zip_name="pykora-$version-windows-x64.zip"
folder="pykora-$version"
mkdir -p "$out/zip/$folder"
cp "$stage"/pykora.exe "$stage"/pykora-cli.exe "$stage"/README-ja.txt "$stage"/COPYING.txt "$out/zip/$folder/"
# The same bytes from the same inputs: fixed times, no extra attributes.
find "$out/zip" -exec touch -h -d "@${SOURCE_DATE_EPOCH:-0}" {} +
(cd "$out/zip" && zip -q -X -r "$out/$zip_name" "$folder")

size_kb=$(( ($(stat -c %s "$stage/pykora.exe") + $(stat -c %s "$stage/pykora-cli.exe")) / 1024 ))
setup_name="pykora-$version-setup.exe"
# makensis takes Windows-style paths of the host as they are.
sed -e "s|@PYKORA_VERSION@|$version|g" \
    -e "s|@PYKORA_STAGE@|$stage|g" \
    -e "s|@PYKORA_SETUP@|$out/$setup_name|g" \
    -e "s|@PYKORA_SIZE_KB@|$size_kb|g" \
    "$here/dist/windows/pykora.nsi.in" >"$out/pykora.nsi"
makensis -V2 -INPUTCHARSET UTF8 "$out/pykora.nsi" >&2

echo "$out/$zip_name"
echo "$out/$setup_name"
