#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts Pykora on a virtual X display and saves a picture of its main window.
#   scripts/screenshot.sh [--checked] [out.png] [seconds to wait]
# With --checked the program is driven from the keyboard as a player would: it opens a
# roster of twenty characters (made by pykora-cli, the same every time), types winning
# numbers, checks them (Ctrl+Enter) and selects a row, so the picture shows the prize colours.
# The program's settings and recovery copies go to a temporary folder, never the user's.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
checked=0
if [ "${1:-}" = "--checked" ]; then
    checked=1
    shift
fi
out="${1:-pykora.png}"
wait="${2:-3}"
"$here/scripts/build.sh" pykora pykora-cli >/dev/null
display=":$((90 + RANDOM % 9))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
work="$(mktemp -d)"
trap 'kill $app $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
sleep 1
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

if [ "$checked" = 1 ]; then
    "$here/scripts/install-deps.sh" xdotool >/dev/null
    # Twenty characters with Japanese names (Shift_JIS, CR LF), numbered by the engine with a
    # fixed seed, the 4th prize aimed at.
    roster="$work/roster.txt"
    names=(勇者 戦士 魔法使い 僧侶 盗賊 武闘家 商人 遊び人 賢者 吟遊詩人
           踊り子 狩人 騎士 忍者 侍 竜騎士 召喚士 学者 錬金術師 "No Name")
    for name in "${names[@]}"; do printf '%s\r\n' "$name"; done | iconv -f UTF-8 -t CP932 >"$roster"
    "$here/build/src/cli/pykora-cli" generate "$roster" -o "$roster" --seed 3 --aim4 >/dev/null
    # Winning numbers that colour many cells but win no 1st or 2nd prize (which would put a
    # message box over the window): the endings of numbers in the roster for the 3rd to 5th.
    mapfile -t numbers < <(iconv -f CP932 -t UTF-8 "$roster" | tr -d '\r' | cut -f2- | tr '\t' '\n' | grep -E '^[0-9]{5}$')
    third="${numbers[7]: -3},${numbers[23]: -3}"
    fourth="${numbers[1]: -2},${numbers[40]: -2},${numbers[77]: -2}"
    fifth="${numbers[5]: -1}"
    second=""
    for candidate in $(seq -w 0 9999); do
        if ! printf '%s\n' "${numbers[@]}" | grep -q "$candidate\$"; then
            second="$candidate"
            break
        fi
    done
    first="9$second"
fi

DISPLAY="$display" "$here/build/src/app/pykora" &
app=$!
sleep "$wait"
# The main window alone (the program's window of a real size), else the whole screen.
window="$(DISPLAY="$display" xwininfo -root -tree 2>/dev/null |
    awk '/\("pykora" "Pykora"\)/ && $0 !~ / [0-9]x[0-9]\+/ {print $1; exit}')"

if [ "$checked" = 1 ]; then
    key() { DISPLAY="$display" xdotool "$@"; sleep 0.3; }
    key windowfocus --sync "$window"
    # Ctrl+O, the roster's path in the file dialog, Enter.
    key key ctrl+o
    sleep 1
    key type --delay 20 "$roster"
    key key Return
    sleep 1
    key windowfocus --sync "$window"
    # The 1st-prize box has the focus first; Tab goes on to the next box.
    for text in "$first" "$second" "$third" "$fourth" "$fifth"; do
        key type --delay 20 "$text"
        key key Tab
    done
    key key ctrl+Return
    # A click on a row of the list, then Down: the next row is selected. The pointer then
    # rests on the status line.
    key mousemove --window "$window" 400 150 click 1
    key key Down
    key mousemove --window "$window" 400 555
    sleep 1
fi

DISPLAY="$display" import -window "${window:-root}" "$out"
echo "saved $out"
