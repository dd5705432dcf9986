#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders dist/icons/pykora.svg into dist/windows/pykora.ico, the icon Windows shows for the
# executables. Run after changing the drawing and commit the result: a Windows build has no
# SVG renderer to make it itself.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/install-deps.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
pngs=()
for size in 16 20 24 32 40 48 64 256; do
    rsvg-convert -w "$size" -h "$size" -o "$work/$size.png" "$here/dist/icons/pykora.svg"
    pngs+=("$work/$size.png")
done
convert "${pngs[@]}" "$here/dist/windows/pykora.ico"
