# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the Windows scripts: the MinGW-w64 build folder, Qt for Windows, and Wine with
# a prefix of its own inside the build folder.
#   source scripts/windows-env.sh     sets here, out, qt, gui, wine; defines the functions below
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$here/build-windows"
wine=/usr/lib/wine

"$here/scripts/install-deps.sh" windows
source "$here/scripts/compiler-cache.sh"

# The window is built when Qt for Windows is in its cache.
qt="$("$here/scripts/build-qt-windows.sh" --print)"
gui=OFF
if [ -f "$qt/.complete" ]; then
    gui=ON
fi

# Configures build-windows/ and builds the targets given (all without one).
build_windows() {
    cmake -S "$here" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release "${cache_options[@]}" \
        -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
        -DPYKORA_QT_WINDOWS="$qt" -DPYKORA_BUILD_GUI="$gui" -DPYKORA_BUILD_BENCH=OFF -DPYKORA_WERROR=ON \
        -DPYKORA_GTEST_SOURCE=/usr/src/googletest >/dev/null
    local targets=()
    for t in "$@"; do targets+=(--target "$t"); done
    cmake --build "$out" --parallel "$(nproc)" "${targets[@]}"
}

# Wine's own prefix inside the build folder: no setup dialogs, no browser or .NET runtime
# downloads, no debug chatter. Arguments and file names pass between Linux and Wine as UTF-8
# only under a UTF-8 locale. With display ON a virtual X display comes first: a Wine server
# that began without one cannot make windows afterwards.
start_wine() {
    export WINEPREFIX="$out/wine"
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    export LANG=C.UTF-8 LC_ALL=C.UTF-8
    mkdir -p "$out"
    if [ "${1:-}" = display ]; then
        local number=$((90 + RANDOM % 100))
        Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
        xvfb_pid=$!
        export DISPLAY=":$number"
        for _ in $(seq 50); do
            [ -e "/tmp/.X11-unix/X$number" ] && break
            sleep 0.1
        done
    else
        unset DISPLAY
    fi
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        "$wine/wine64" wineboot --init >/dev/null 2>&1 || true
    fi
    # The server the setup started must be gone before a persistent one takes its place.
    "$wine/wineserver" --kill >/dev/null 2>&1 || true
    "$wine/wineserver" --wait || true
    # One Wine server and one set of Wine's own services for every program: a start then
    # takes a fraction of a second. The services start here, away from ctest's output pipes,
    # which they would otherwise hold open after the first test ends.
    "$wine/wineserver" --persistent
    "$wine/wine64" cmd /c exit </dev/null >/dev/null 2>&1 || true
    # The virtual display has no window manager, and Wine's X11 driver waits up to two
    # seconds for one at every hide of a window it leaves to the manager: a close then
    # takes two seconds whatever the program does. Windows of its own are not waited for.
    "$wine/wine64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
        </dev/null >/dev/null 2>&1 || true
    trap stop_wine EXIT
}

stop_wine() {
    "$wine/wineserver" --kill >/dev/null 2>&1 || true
    if [ -n "${xvfb_pid:-}" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
