#!/usr/bin/env bash
# Cross-builds the core, pykora-cli.exe and the core and command-line tests for 64-bit Windows
# with MinGW-w64 in build-windows/, and runs the tests under Wine with the same golden files
# as on Linux. Installs the cross compiler and Wine when missing. The window (Qt) is left out:
# Qt for Windows is not available here.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
out="$here/build-windows"
wine=/usr/lib/wine

"$here/scripts/install-deps.sh" g++-mingw-w64-x86-64-posix wine64 googletest

# Wine's own prefix inside the build folder: no setup dialogs, no browser or .NET runtime
# downloads, no debug chatter. Arguments and file names pass between Linux and Wine as
# UTF-8 only under a UTF-8 locale.
export WINEPREFIX="$out/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=C.UTF-8 LC_ALL=C.UTF-8
mkdir -p "$out"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$wine/wine64" wineboot --init >/dev/null 2>&1 || true
fi
# The server the setup started must be gone before a persistent one can take its place.
"$wine/wineserver" --wait || true
# One Wine server and one set of Wine's own services for every test program: a start then
# takes a fraction of a second. The services start here, away from ctest's output pipes,
# which they would otherwise hold open after the first test ends.
"$wine/wineserver" --persistent
"$wine/wine64" cmd /c exit </dev/null >/dev/null 2>&1 || true
trap '"$wine/wineserver" --kill >/dev/null 2>&1 || true' EXIT

cmake -S "$here" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
    -DPYKORA_BUILD_GUI=OFF -DPYKORA_BUILD_BENCH=OFF -DPYKORA_WERROR=ON \
    -DPYKORA_GTEST_SOURCE=/usr/src/googletest >/dev/null
cmake --build "$out" --parallel "$jobs" --target pykora_core pykora-cli core_tests generation_tests cli_tests stats_tests
cd "$out"
ctest --output-on-failure --timeout 600 -E core_includes_no_qt
