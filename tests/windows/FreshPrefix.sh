# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the Wine tests that need a prefix of their own: a new, booted prefix in
# "$work/wine" (USER and LOGNAME, when set, name its user), quiet Wine, and fail, which ends
# the prefix's server and the test.
wine=/usr/lib/wine
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=C.UTF-8 LC_ALL=C.UTF-8
export WINEPREFIX="$work/wine"
rm -rf "$work"
mkdir -p "$work"

fail() {
    echo "FAIL: $*" >&2
    "$wine/wineserver" --kill >/dev/null 2>&1 || true
    exit 1
}

"$wine/wine64" wineboot --init </dev/null >/dev/null 2>&1 || true
"$wine/wineserver" --wait || true
