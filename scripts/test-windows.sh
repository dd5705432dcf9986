#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds Pykora for 64-bit Windows with MinGW-w64 in build-windows/ and runs its tests
# under Wine with the same golden files as on Linux:
# - the core, pykora-cli.exe and their tests, always;
# - the window (pykora.exe, one self-contained file) and its QtTest suite, when Qt for
#   Windows is in its cache (scripts/build-qt-windows.sh builds it once, in about an hour);
#   then also the zip and the installer, and the installer's test under Wine, and the places
#   and the single-instance lock for a user with a Japanese name.
# Installs the cross compiler, Wine and NSIS when missing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/windows-env.sh"

if [ "$gui" != ON ]; then
    cat >&2 <<MSG

************************************************************************************
* The Windows WINDOW is NOT built or tested: Qt for Windows is not in its cache
*   ($qt).
* Only the core and pykora-cli.exe are. To build and test the window, the zip and
* the installer from now on, run once (about an hour on 2 cores):
*   scripts/build-qt-windows.sh
************************************************************************************

MSG
fi

# The caption check of the window measures real windows: a virtual display.
if [ "$gui" = ON ]; then start_wine display; else start_wine; fi
build_windows
(cd "$out" && ctest --output-on-failure --timeout 1200 -E core_includes_no_qt)

if [ "$gui" = ON ]; then
    # Nothing but Windows' own DLLs beside pykora.exe.
    "$here/tests/windows/SystemDllsOnly.sh" "$out/src/app/pykora.exe" "$out/src/cli/pykora-cli.exe"
    mapfile -t packages < <("$here/scripts/package-windows.sh" "$out")
    # A prefix of its own, on the same display.
    (unset WINEPREFIX && "$here/tests/windows/InstallerTest.sh" "${packages[1]}" "$out/installer-test")
    # A user with a Japanese name, in a prefix of its own.
    (unset WINEPREFIX && "$here/tests/windows/JapaneseUserTest.sh" "$out" "$out/japanese-user")
    echo "Windows packages: ${packages[*]}"
fi
