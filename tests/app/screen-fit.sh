#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the screen-fit test on a screen of its own: a virtual X display of the given size in
# device pixels, a window manager (openbox) framing the windows, and its margin along the
# bottom standing for a task bar of 48 pixels, at the given scale (QT_SCALE_FACTOR).
#   tests/app/screen-fit.sh TEST WIDTHxHEIGHT SCALE [test arguments]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
test="$1" size="$2" scale="$3"
shift 3
for tool in Xvfb openbox; do
    if ! command -v "$tool" >/dev/null; then
        echo "screen-fit.sh: $tool is missing (scripts/install-deps.sh test installs it)" >&2
        exit 1
    fi
done
work="$(mktemp -d)"
xvfb="" wm=""
finish() {
    [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT
# A display number no other run holds, chosen by the server itself.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
if [ ! -s "$work/display" ]; then
    cat "$work/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$(tr -d '\n' <"$work/display")"
# The manager says when it has started managing the screen.
openbox --config-file "$here/openbox-taskbar.xml" --startup "touch $work/managing" 2>"$work/openbox.log" &
wm=$!
for _ in $(seq 100); do
    [ -e "$work/managing" ] && break
    sleep 0.1
done
if [ ! -e "$work/managing" ]; then
    cat "$work/openbox.log" >&2
    exit 1
fi
# The start-up command runs while the manager still readies itself.
sleep 1
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" PYKORA_FIT_SCREEN="$size" PYKORA_FIT_TASKBAR=48 "$test" "$@"
