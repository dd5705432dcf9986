#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program's places for a Windows user with a Japanese name, under Wine in a prefix of its
# own whose user is 山田太郎 (C:\users\山田太郎): the settings file and the data folder in
# %APPDATA%\Pykora, the single-instance lock in %LOCALAPPDATA%\Pykora, and the lock's checks,
# by the cross-built places_tests.exe and single_instance_raise_tests.exe.
#   DISPLAY=:N tests/windows/JapaneseUserTest.sh BUILD_FOLDER WORK_FOLDER
set -euo pipefail
build="$1"
work="$2"
user=山田太郎
export USER="$user" LOGNAME="$user"
source "$(dirname "${BASH_SOURCE[0]}")/FreshPrefix.sh"
profile="$WINEPREFIX/drive_c/users/$user"
[ -d "$profile" ] || fail "Wine made no profile named $user: $(ls "$WINEPREFIX/drive_c/users")"

for program in places_tests single_instance_raise_tests; do
    report="$work/$program.txt"
    set +e
    timeout 1200 "$wine/wine64" "$build/tests/$program.exe" -o "Z:$report,txt" </dev/null >/dev/null 2>&1
    rc=$?
    set -e
    [ -f "$report" ] && cat "$report"
    [ "$rc" -eq 0 ] || fail "$program.exe ended with $rc for the user $user"
done
[ -d "$profile/AppData/Local/Pykora" ] || fail "no lock folder in $user's %LOCALAPPDATA%"
"$wine/wineserver" --kill >/dev/null 2>&1 || true
echo "Japanese user name: places and single-instance lock as for any user"
