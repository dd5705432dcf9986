# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the build scripts: compiled objects are kept in a cache outside the repository,
# so that a fresh clone, the clang, sanitizer and Windows builds of the test command, and the
# next run on this machine compile only what changed.
#   PYKORA_CCACHE=0          builds without the cache
#   PYKORA_CCACHE_DIR=DIR    keeps it elsewhere (default ~/.cache/pykora/ccache, at most 5 GB)
# Sets cache_options: the configure options that put ccache in front of the compilers.
cache_options=()
if [ "${PYKORA_CCACHE:-1}" != 0 ] && command -v ccache >/dev/null; then
    export CCACHE_DIR="${PYKORA_CCACHE_DIR:-$HOME/.cache/pykora/ccache}"
    # Paths inside the checkout are hashed relative to it, so clones in other folders share
    # the cache; the working folder is left out of the hash for the same reason.
    export CCACHE_BASEDIR="$here"
    export CCACHE_NOHASHDIR=1
    export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
    mkdir -p "$CCACHE_DIR"
    cache_options=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
