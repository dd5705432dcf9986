#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang and runs each for a bounded time.
#   scripts/fuzz.sh [seconds per target, default 60] [target ...]
# New corpus entries stay in build-fuzz/corpus; crashes are written to build-fuzz/findings.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
shift || true
"$here/scripts/install-deps.sh" clang libclang-rt-14-dev
CXX=clang++ CC=clang cmake -S "$here" -B "$here/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPYKORA_FUZZ=ON -DPYKORA_BUILD_GUI=OFF -DBUILD_TESTING=OFF -DPYKORA_BUILD_BENCH=OFF >/dev/null
cmake --build "$here/build-fuzz" --parallel "$(nproc)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(fuzz_lines fuzz_comma fuzz_roster fuzz_exclusions fuzz_cp932 fuzz_winning)
fi
mkdir -p "$here/build-fuzz/findings"
for t in "${targets[@]}"; do
    [ -x "$here/build-fuzz/fuzz/$t" ] || { echo "no target $t"; continue; }
    corpus="$here/build-fuzz/corpus/$t"
    mkdir -p "$corpus"
    seeds=()
    [ -d "$here/fuzz/corpus/$t" ] && seeds+=("$here/fuzz/corpus/$t")
    [ -d "$here/fuzz/regressions/$t" ] && seeds+=("$here/fuzz/regressions/$t")
    echo "== $t for ${seconds}s"
    # A timeout of minutes, not seconds: on a loaded machine a slow input is the scheduler's
    # doing, and the run should go on.
    "$here/build-fuzz/fuzz/$t" "$corpus" "${seeds[@]}" -max_total_time="$seconds" -max_len=4096 \
        -timeout=120 -rss_limit_mb=2048 -artifact_prefix="$here/build-fuzz/findings/$t-" \
        -print_final_stats=1 2>&1 | grep -E 'stat::number_of_executed_units|Done|ERROR|SUMMARY|check failed' || true
done
