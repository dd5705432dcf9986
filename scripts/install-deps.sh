#!/usr/bin/env bash
# Installs the Debian packages Pykora needs to build, run and test, only those missing.
#   scripts/install-deps.sh [extra package ...]
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev qt6-translations-l10n
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    fonts-ipafont-gothic fonts-ipafont-mincho
    xvfb xauth x11-apps imagemagick strace
    librsvg2-bin desktop-file-utils appstream dpkg-dev groff-base lintian qt6-translations-l10n
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
