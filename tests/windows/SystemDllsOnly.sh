#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Each Windows executable given imports DLLs of Windows itself only: nothing to ship beside
# it, no MinGW runtime, no Qt DLL.
#   tests/windows/SystemDllsOnly.sh EXE...
set -euo pipefail
# What every Windows from 7 on has in System32 (the API sets are Windows' own forwarders).
system='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|comctl32|imm32|winmm|ws2_32|version|uxtheme|dwmapi|shlwapi|netapi32|userenv|wtsapi32|setupapi|mpr|authz|crypt32|secur32|iphlpapi|dnsapi|d3d9|d3d11|dxgi|dwrite|d2d1|msvcrt|ntdll|bcrypt|cfgmgr32|rpcrt4|shcore|winspool\.drv|api-ms-win-[a-z0-9-]+)\.dll$'
status=0
for exe in "$@"; do
    mapfile -t dlls < <(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
    if [ ${#dlls[@]} -eq 0 ]; then
        echo "FAIL: $exe lists no DLL at all" >&2
        status=1
        continue
    fi
    for dll in "${dlls[@]}"; do
        if ! [[ "$dll" =~ $system ]]; then
            echo "FAIL: $exe needs $dll, which Windows does not have" >&2
            status=1
        fi
    done
    echo "$(basename "$exe"): $(IFS=' '; echo "${dlls[*]}")"
done
exit $status
