#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Drives the real window under the offscreen platform through many cycles of open, generate,
# check, near-pin, edit and save, then reports the memory in use and the saved files' reloads.
#   scripts/soak.sh [cycles, default 1000]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/build.sh" pykora_soak >/dev/null
QT_QPA_PLATFORM=offscreen "$here/build/tests/pykora_soak" --cycles "${1:-1000}"
