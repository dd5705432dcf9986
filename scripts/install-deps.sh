#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages Pykora needs, by group, only those missing.
#   scripts/install-deps.sh [group ...] [extra package ...]
# Groups:
#   build     compilers, CMake, Qt's headers and tools, what the build itself runs
#   run       what the window loads at run time besides the libraries it links
#   test      the tests, the benchmarks, the package checks, the clang build, screenshots
#   windows   the cross build for Windows, Wine and the installer (with the three above:
#             it embeds the Japanese texts and runs the same tests)
# Without a group: build, run and test. Anything else named is installed as a package.
#   --list    prints the packages chosen, one a line, and installs nothing.
set -euo pipefail

build=(
    build-essential dpkg-dev cmake ninja-build pkg-config ccache
    qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev
    librsvg2-bin
)
run=(
    fonts-ipafont-gothic qt6-translations-l10n
)
test=(
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    clang lintian desktop-file-utils appstream groff-base strace
    xvfb xauth x11-apps imagemagick openbox
)
windows=(
    g++-mingw-w64-x86-64-posix wine64 nsis zip xdotool xz-utils
)

# Each package belongs to one group.
duplicates="$(printf '%s\n' "${build[@]}" "${run[@]}" "${test[@]}" "${windows[@]}" | sort | uniq -d)"
if [ -n "$duplicates" ]; then
    echo "install-deps.sh: in more than one group: $duplicates" >&2
    exit 2
fi

list=0
groups=()
extra=()
for arg in "$@"; do
    case "$arg" in
        --list) list=1 ;;
        build | run | test) groups+=("$arg") ;;
        windows) groups+=(build run test windows) ;;
        *) extra+=("$arg") ;;
    esac
done
if [ ${#groups[@]} -eq 0 ]; then
    groups=(build run test)
fi

packages=()
declare -A chosen=()
for group in "${groups[@]}"; do
    declare -n members="$group"
    for p in "${members[@]}"; do
        [ -n "${chosen[$p]:-}" ] && continue
        chosen[$p]=1
        packages+=("$p")
    done
    unset -n members
done
for p in "${extra[@]}"; do
    [ -n "${chosen[$p]:-}" ] && continue
    chosen[$p]=1
    packages+=("$p")
done

if [ "$list" = 1 ]; then
    printf '%s\n' "${packages[@]}"
    exit 0
fi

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
