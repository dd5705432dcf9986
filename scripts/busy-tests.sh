#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the whole ctest suite of the Release build several times while other processes keep
# every core busy, as on a loaded CI machine: a test that passes only on a quiet machine
# fails here. Builds first (on a quiet machine), then runs the suite with two tests at a time.
#   scripts/busy-tests.sh [RUNS]   RUNS defaults to 5
# Prints one line a run and exits non-zero when any run had a failure; each run's log is kept
# in build/busy-tests/run-N.log.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-5}"
cores="$(nproc)"

"$here/scripts/build.sh" -DPYKORA_WERROR=ON -DPYKORA_BUILD_BENCH=ON >/dev/null

logs="$here/build/busy-tests"
mkdir -p "$logs"
busy=()
stop_busy() {
    if [ ${#busy[@]} -gt 0 ]; then
        kill "${busy[@]}" 2>/dev/null || true
        wait "${busy[@]}" 2>/dev/null || true
    fi
    busy=()
}
trap stop_busy EXIT
for _ in $(seq "$cores"); do
    (while :; do :; done) &
    busy+=($!)
done
echo "busy-tests: $cores busy processes, ctest --parallel 2, $runs runs"

failed_runs=0
for run in $(seq "$runs"); do
    log="$logs/run-$run.log"
    started=$SECONDS
    status=0
    (cd "$here/build" && ctest --output-on-failure --parallel 2 --timeout 1800) >"$log" 2>&1 || status=$?
    summary="$(grep -E '^[0-9]+% tests passed' "$log" | tail -1)"
    echo "run $run: ${summary:-no summary (ctest exit $status)} in $((SECONDS - started)) s"
    if [ "$status" != 0 ]; then
        failed_runs=$((failed_runs + 1))
        sed -n '/The following tests FAILED/,$p' "$log"
    fi
done
stop_busy
echo "busy-tests: $failed_runs of $runs runs had a failure"
[ "$failed_runs" = 0 ]
