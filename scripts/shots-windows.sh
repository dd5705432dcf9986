#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows window as a player sees it, under Wine on a virtual X display with Windows' own
# platform plugin, for looking at by eye:
# - every window rendered to PNG by the cross-built pykora_shots (a checked roster, the
#   editor, the exclusion dialog, the statistics, Qt's file dialog, message boxes);
# - pykora.exe itself on the screen;
# - a second start of pykora.exe, which must end with exit code 1 and leave the first up.
#   scripts/shots-windows.sh [out folder]      (default build-windows/shots)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/windows-env.sh"
shots="${1:-$out/shots}"
if [ "$gui" != ON ]; then
    echo "Qt for Windows is not in its cache ($qt): run scripts/build-qt-windows.sh first" >&2
    exit 1
fi
build_windows pykora pykora_shots
start_wine display
# Here the windows go to the display as they are, without the frame Wine would draw for them
# itself (in fonts of its own, with no Japanese): a real Windows draws its own.
"$wine/wine64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d Y /f \
    </dev/null >/dev/null 2>&1 || true
mkdir -p "$shots"

# The forms, drawn by Windows' platform plugin with the fonts Wine offers.
"$wine/wine64" "$out/tests/pykora_shots.exe" "Z:$shots/forms" </dev/null || { echo "pykora_shots.exe failed" >&2; exit 1; }

# The real program on the screen.
"$wine/wine64" "$out/src/app/pykora.exe" </dev/null >/dev/null 2>&1 &
first=$!
window=""
for _ in $(seq 60); do
    window="$(xdotool search --onlyvisible --name 'ポムタロン' 2>/dev/null | head -n1 || true)"
    [ -n "$window" ] && break
    sleep 0.5
done
if [ -z "$window" ]; then
    echo "pykora.exe showed no window" >&2
    exit 1
fi
sleep 2
import -window root "$shots/pykora-exe.png"

# A second start hands over to the first and ends with 1.
set +e
timeout 60 "$wine/wine64" "$out/src/app/pykora.exe" </dev/null >/dev/null 2>&1
second=$?
set -e
if [ "$second" -ne 1 ] || ! kill -0 "$first" 2>/dev/null; then
    echo "FAIL: a second start ended with $second (wanted 1), first copy alive: $(kill -0 "$first" 2>/dev/null && echo yes || echo no)" >&2
    exit 1
fi
echo "single instance: a second start ended with 1, the first stayed up"

"$wine/wine64" taskkill /IM pykora.exe >/dev/null 2>&1 || true
wait "$first" 2>/dev/null || true
ls "$shots" "$shots/forms"
