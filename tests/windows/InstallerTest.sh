#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows installer under Wine, in a prefix of its own, for each install mode: a silent
# install puts the programs, the Start menu entry in Japanese and the "Apps" entry in place;
# the installed programs start; a silent uninstall removes all of it and keeps the player's
# data in %APPDATA%\Pykora.
#   DISPLAY=:N tests/windows/InstallerTest.sh SETUP.EXE WORK_FOLDER   (an X display for the window)
set -euo pipefail
setup="$1"
work="$2"
source "$(dirname "${BASH_SOURCE[0]}")/FreshPrefix.sh"
run() { "$wine/wine64" "$@" </dev/null; }

users="$WINEPREFIX/drive_c/users/${USER:-$(id -un)}"
[ -d "$users" ] || users="$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n1)"
appdata="$users/AppData/Roaming/Pykora"
title="ポムタロン乱数発生ツール"

# mode, install folder, Start menu folder, registry root
modes=(
    "CurrentUser|$users/AppData/Local/Programs/Pykora|$users/AppData/Roaming/Microsoft/Windows/Start Menu/Programs|HKCU"
    "AllUsers|$WINEPREFIX/drive_c/Program Files/Pykora|$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs|HKLM"
)
key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Pykora'

for entry in "${modes[@]}"; do
    IFS='|' read -r mode folder menu root <<<"$entry"
    echo "== $mode"
    run "$setup" /S "/$mode" || fail "$mode: the silent install ended with $?"
    "$wine/wineserver" --wait
    for f in pykora.exe pykora-cli.exe README-ja.txt COPYING.txt uninstall.exe; do
        [ -f "$folder/$f" ] || fail "$mode: $f is not in $folder"
    done
    [ -f "$menu/$title.lnk" ] || fail "$mode: no Start menu entry '$title' in $menu"
    run reg query "$root\\$key" /v UninstallString >/dev/null 2>&1 || fail "$mode: no Apps entry under $root"

    # The installed programs start: the command line answers, the window shows.
    version="$(run "$folder/pykora-cli.exe" --version 2>/dev/null | tr -d '\r' || true)"
    [[ "$version" == pykora-cli* ]] || fail "$mode: pykora-cli.exe --version said '$version'"
    "$wine/wine64" "$folder/pykora.exe" </dev/null >/dev/null 2>&1 &
    started=$!
    shown=""
    # A loaded machine takes its time to start Wine's first window.
    for _ in $(seq 240); do
        shown="$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n1 || true)"
        [ -n "$shown" ] && break
        kill -0 "$started" 2>/dev/null || break
        sleep 0.5
    done
    [ -n "$shown" ] || fail "$mode: the installed pykora.exe showed no window"
    run taskkill /F /IM pykora.exe >/dev/null 2>&1 || true
    wait "$started" 2>/dev/null || true
    # Nothing of this start may linger into the next mode's (a copy still running would
    # keep the next one from showing its window).
    "$wine/wineserver" --kill >/dev/null 2>&1 || true
    "$wine/wineserver" --wait || true
    # An installed copy keeps the player's files in %APPDATA%\Pykora, never beside itself.
    [ ! -e "$folder/eliminate.txt" ] || fail "$mode: eliminate.txt was written into the install folder"

    mkdir -p "$appdata"
    printf '12345\r\n' >"$appdata/eliminate.txt"
    run "$folder/uninstall.exe" /S "/$mode" || fail "$mode: the silent uninstall ended with $?"
    "$wine/wineserver" --wait
    [ ! -e "$folder" ] || fail "$mode: $folder is still there: $(ls -A "$folder")"
    [ ! -e "$menu/$title.lnk" ] || fail "$mode: the Start menu entry is still there"
    if run reg query "$root\\$key" >/dev/null 2>&1; then fail "$mode: the Apps entry is still there"; fi
    [ -f "$appdata/eliminate.txt" ] || fail "$mode: the uninstall removed the player's data"
    echo "$mode: installed, started, uninstalled; the player's data kept"
done
"$wine/wineserver" --kill >/dev/null 2>&1 || true
