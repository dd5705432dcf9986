#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds Pykora (Release) in build/ after installing what is missing.
#   scripts/build.sh [-DOPTION=VALUE ...] [target ...]
# With no target everything is built; options go to the configure step. The tests are
# configured unless -DBUILD_TESTING=OFF is given, and then their packages are not installed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
options=(-DBUILD_TESTING=ON)
targets=()
groups=(build run test)
for arg in "$@"; do
    case "$arg" in
        -DBUILD_TESTING=OFF) options+=("$arg"); groups=(build run) ;;
        -D*) options+=("$arg") ;;
        *) targets+=(--target "$arg") ;;
    esac
done
"$here/scripts/install-deps.sh" "${groups[@]}"
source "$here/scripts/compiler-cache.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${cache_options[@]}" "${options[@]}" \
    >/dev/null
cmake --build "$here/build" --parallel "$(nproc)" "${targets[@]}"
