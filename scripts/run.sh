#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building and running the window needs (nothing for the tests), builds the
# program alone (Release) and starts it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/build.sh" -DBUILD_TESTING=OFF -DPYKORA_BUILD_BENCH=OFF pykora
exec "$here/build/src/app/pykora"
