#!/usr/bin/env bash
# Installs what is missing, builds the program alone (no tests, no benchmarks) and starts it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/build.sh" pykora
exec "$here/build/src/app/pykora"
