#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders every window to PNG files under a Japanese locale (and the main window under C),
# in the light and in a dark palette, for looking at by eye.
#   scripts/shots.sh [out folder]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$here/build/shots}"
"$here/scripts/build.sh" pykora_shots
shots="$here/build/tests/pykora_shots"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$(mktemp -d)"
LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 "$shots" "$out/ja"
LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 "$shots" "$out/ja" dark
LANG=C LC_ALL=C "$shots" "$out/C"
