#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Qt for 64-bit Windows from Debian's own source package of the Qt the host has,
# cross-compiled with MinGW-w64 (POSIX threads), static, with only what Pykora needs, and
# installs it into a cache folder outside the repository:
#   ${PYKORA_QT_WINDOWS:-~/.cache/pykora/qt-<version>-windows-<hash of the options>}
# A second run with the cache present does nothing. Prints the folder on the last line.
#   scripts/build-qt-windows.sh            build when missing
#   scripts/build-qt-windows.sh --print    print the folder only, build nothing
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

host_version="$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || true)"
if [ -z "$host_version" ]; then
    "$here/scripts/install-deps.sh" build >&2
    host_version="$(dpkg-query -W -f='${Version}' qt6-base-dev)"
fi
qt_version="${host_version%%+*}"

# Only Core, Gui, Widgets, Network (no SSL) and Test, the windows and offscreen platform
# plugins, the Windows styles and the image formats the icons need. Every third-party
# library is Qt's bundled copy, so nothing of the Linux host leaks into the build. The dfsg
# tarball lacks the tablet (wintab) sources, hence no tablet events and no Direct2D.
options=(
    -DBUILD_SHARED_LIBS=OFF
    -DFEATURE_static_runtime=ON
    -DQT_BUILD_EXAMPLES=OFF
    -DQT_BUILD_TESTS=OFF
    -DQT_BUILD_BENCHMARKS=OFF
    -DFEATURE_pkg_config=OFF
    -DFEATURE_opengl=OFF
    -DINPUT_opengl=no
    -DFEATURE_vulkan=OFF
    -DFEATURE_tabletevent=OFF
    -DFEATURE_direct2d=OFF
    -DFEATURE_dbus=OFF
    -DFEATURE_sql=OFF
    -DFEATURE_printsupport=OFF
    -DFEATURE_concurrent=OFF
    -DFEATURE_ssl=OFF
    -DFEATURE_schannel=OFF
    -DFEATURE_openssl=OFF
    -DFEATURE_icu=OFF
    -DFEATURE_glib=OFF
    -DFEATURE_system_zlib=OFF
    -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_freetype=OFF
    -DFEATURE_system_png=OFF
    -DFEATURE_system_jpeg=OFF
    -DFEATURE_system_doubleconversion=OFF
    -DFEATURE_system_libb2=OFF
    -DFEATURE_jpeg=OFF
    -DFEATURE_gif=OFF
    -DFEATURE_zstd=OFF
)
patches=("$here"/scripts/qt-windows/*.patch)
hash="$(
    { printf '%s\n' "$host_version" "${options[@]}"; cat "${patches[@]}"; } | sha256sum | cut -c1-12
)"
prefix="${PYKORA_QT_WINDOWS:-$HOME/.cache/pykora/qt-$qt_version-windows-$hash}"

if [ "${1:-}" = "--print" ] || [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

start=$SECONDS
"$here/scripts/install-deps.sh" windows >&2

work="$prefix.work"
mkdir -p "$work"

# Debian's source package, through a private apt configuration that reads the system's own
# Debian sources as deb-src lines; the system's lists stay as they are.
if [ ! -d "$work/src" ]; then
    apt_dir="$work/apt"
    mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    : >"$apt_dir/sources.list"
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$apt_dir/sources.list"
    fi
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -e "$f" ] || continue
        sed 's/^Types:.*$/Types: deb-src/' "$f" >"$apt_dir/sources.list.d/$(basename "$f")"
    done
    for f in /etc/apt/sources.list.d/*.list; do
        [ -e "$f" ] || continue
        sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >"$apt_dir/sources.list.d/$(basename "$f")"
    done
    apt_opts=(
        -o "Dir::Etc::SourceList=$apt_dir/sources.list"
        -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
        -o "Dir::State::Lists=$apt_dir/lists"
        -o "Dir::Cache=$apt_dir/cache"
        -o "APT::Sandbox::User=root"
    )
    apt-get "${apt_opts[@]}" update -qq >&2
    rm -rf "$work/fetch" && mkdir -p "$work/fetch"
    (cd "$work/fetch" && apt-get "${apt_opts[@]}" source -qq "qt6-base=$host_version" >&2)
    src_dir="$(find "$work/fetch" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)"
    for p in "${patches[@]}"; do
        patch -d "$src_dir" -p1 --forward <"$p" >&2
    done
    mv "$src_dir" "$work/src"
    rm -rf "$work/fetch"
fi

# The host's Qt supplies moc, rcc, uic and the other build tools.
cmake -S "$work/src" -B "$work/build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    "${options[@]}" >"$work/configure.log" 2>&1 || {
    tail -n 40 "$work/configure.log" >&2
    exit 1
}
nice -n 10 cmake --build "$work/build" --parallel "$jobs" >"$work/build.log" 2>&1 || {
    tail -n 40 "$work/build.log" >&2
    exit 1
}
cmake --install "$work/build" >"$work/install.log" 2>&1
touch "$prefix/.complete"
rm -rf "$work"
echo "Qt $qt_version for Windows built in $(((SECONDS - start) / 60)) min $(((SECONDS - start) % 60)) s" >&2
echo "$prefix"
