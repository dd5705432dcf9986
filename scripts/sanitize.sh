#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the project with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan and
# runs the whole test suite there.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
"$here/scripts/install-deps.sh"
source "$here/scripts/compiler-cache.sh"
cmake -S "$here" -B "$here/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${cache_options[@]}" \
    -DPYKORA_SANITIZE=ON -DPYKORA_WERROR=ON -DPYKORA_BUILD_BENCH=OFF >/dev/null
cmake --build "$here/build-asan" --parallel "$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:suppressions=$here/scripts/asan.supp"
export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$here/build-asan"
ctest --output-on-failure --parallel "$jobs" --timeout 1800
