#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds and runs every test: first the Release build with g++,
# then everything built again with clang (warnings are errors on both) and the tests of the
# core and the command line run there, then the whole suite again under AddressSanitizer
# and UndefinedBehaviorSanitizer, then the core and the command line built for Windows and
# run under Wine.
#   PYKORA_SKIP_CLANG=1 scripts/test.sh        leaves out the clang build
#   PYKORA_SKIP_SANITIZERS=1 scripts/test.sh   leaves out the sanitizer suite
#   PYKORA_SKIP_WINDOWS=1 scripts/test.sh      leaves out the Windows suite
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

# Each stage says how long it took, so the run's time can be followed stage by stage.
stage_start=$SECONDS
stage_done() {
    echo "=== $1: $((SECONDS - stage_start)) s (total $SECONDS s)"
    stage_start=$SECONDS
}

# Warnings are errors here, and the benchmarks must keep building.
"$here/scripts/build.sh" -DPYKORA_WERROR=ON -DPYKORA_BUILD_BENCH=ON
(cd "$here/build" && ctest --output-on-failure --parallel "$jobs" --timeout 900)
stage_done "g++ build and tests"

# A second compiler finds what the first lets pass. The window's tests ran above; here the
# fast ones of the core and the command line do.
if [ "${PYKORA_SKIP_CLANG:-0}" != "1" ]; then
    source "$here/scripts/compiler-cache.sh"
    cmake -S "$here" -B "$here/build-clang" -G Ninja -DCMAKE_CXX_COMPILER=clang++ "${cache_options[@]}" \
        -DCMAKE_BUILD_TYPE=Release -DPYKORA_WERROR=ON -DPYKORA_BUILD_BENCH=ON >/dev/null
    cmake --build "$here/build-clang" --parallel "$jobs"
    (cd "$here/build-clang" && ctest --output-on-failure --parallel "$jobs" --timeout 900 -L core)
    stage_done "clang build and core tests"
fi

if [ "${PYKORA_SKIP_SANITIZERS:-0}" != "1" ]; then
    "$here/scripts/sanitize.sh"
    stage_done "sanitizer build and tests"
fi

if [ "${PYKORA_SKIP_WINDOWS:-0}" != "1" ]; then
    "$here/scripts/test-windows.sh"
    stage_done "Windows build and tests"
fi
