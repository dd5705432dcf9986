#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Two starts at the same moment, one of them with a file, in both orders: one copy runs and
# has the file open, the other ends with exit code 1, every time.
#   single-instance-race.sh PYKORA [PAIRS]
set -u
pykora="$1"
pairs="${2:-50}"
work="$(mktemp -d)"
running=()
cleanup() {
    for pid in "${running[@]}"; do kill -9 "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY

alive() { kill -0 "$1" 2>/dev/null; }

failures=0
fail() {
    echo "pair $1 ($2): $3" >&2
    failures=$((failures + 1))
}

for ((pair = 1; pair <= pairs; pair++)); do
    home="$work/$pair"
    mkdir -p "$home/run" "$home/rosters"
    chmod 700 "$home/run"
    printf 'Bob\t00001\t00002\t00003\t00004\t00005\t00006\t00007\t00008\t00009\t00010\r\n' \
        >"$home/rosters/R.txt"
    export XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"
    if ((pair % 2)); then
        order="plain first"
        "$pykora" 2>"$home/plain.err" & plain=$!
        "$pykora" "$home/rosters/R.txt" 2>"$home/file.err" & given=$!
    else
        order="file first"
        "$pykora" "$home/rosters/R.txt" 2>"$home/file.err" & given=$!
        "$pykora" 2>"$home/plain.err" & plain=$!
    fi
    running=("$plain" "$given")
    # One of them hands its request over and ends.
    for ((wait = 0; wait < 600; wait++)); do
        if ! alive "$plain" || ! alive "$given"; then break; fi
        sleep 0.1
    done
    sleep 0.3
    if alive "$plain" && alive "$given"; then
        fail "$pair" "$order" "both copies run"
        continue
    fi
    if ! alive "$plain" && ! alive "$given"; then
        wait "$plain"; a=$?
        wait "$given"; b=$?
        fail "$pair" "$order" "no copy runs (exit codes $a and $b; $(cat "$home/plain.err" "$home/file.err"))"
        continue
    fi
    if alive "$plain"; then ended=$given winner=plain; else ended=$plain winner="copy with the file"; fi
    wait "$ended"
    code=$?
    if ((code != 1)); then
        fail "$pair" "$order" "the later copy ended with $code, not 1: $(cat "$home/plain.err" "$home/file.err")"
    fi
    # The running copy has the file open: it remembers the file's folder.
    ini="$home/config/Pykora/Pykora.ini"
    opened=0
    for ((wait = 0; wait < 600; wait++)); do
        if grep -q "rosterFolder=$home/rosters" "$ini" 2>/dev/null; then opened=1; break; fi
        sleep 0.1
    done
    if ((opened == 0)); then
        fail "$pair" "$order" "the file was not opened; $winner runs: $(cat "$home/plain.err" "$home/file.err")"
    fi
    for pid in "${running[@]}"; do kill -9 "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
    running=()
done
echo "single instance race: $pairs pairs, $failures failed"
((failures == 0))
