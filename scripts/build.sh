#!/usr/bin/env bash
# Configures and builds Pykora (Release) in build/ after installing what is missing.
#   scripts/build.sh [-DOPTION=VALUE ...] [target ...]
# With no target everything is built; options go to the configure step.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
options=()
targets=()
for arg in "$@"; do
    case "$arg" in
        -D*) options+=("$arg") ;;
        *) targets+=(--target "$arg") ;;
    esac
done
"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${options[@]}" >/dev/null
cmake --build "$here/build" --parallel "$(nproc)" "${targets[@]}"
