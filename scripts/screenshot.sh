#!/usr/bin/env bash
# Starts Pykora on a virtual X display and saves a picture of its main window.
#   scripts/screenshot.sh [out.png] [seconds to wait]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-pykora.png}"
wait="${2:-3}"
"$here/scripts/build.sh" pykora >/dev/null
display=":$((90 + RANDOM % 9))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $app $xvfb 2>/dev/null || true' EXIT
sleep 1
runtime="$(mktemp -d)"
DISPLAY="$display" XDG_RUNTIME_DIR="$runtime" "$here/build/src/app/pykora" &
app=$!
sleep "$wait"
# The main window alone (the program's window of a real size), else the whole screen.
window="$(DISPLAY="$display" xwininfo -root -tree 2>/dev/null |
    awk '/\("pykora" "Pykora"\)/ && $0 !~ / [0-9]x[0-9]\+/ {print $1; exit}')"
DISPLAY="$display" import -window "${window:-root}" "$out"
echo "saved $out"
