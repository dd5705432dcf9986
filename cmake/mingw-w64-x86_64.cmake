# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-building for 64-bit Windows with Debian's MinGW-w64 (POSIX threads, for std::thread),
# running what was built under Wine: scripts/test-windows.sh uses this file.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
# Qt built for Windows by scripts/build-qt-windows.sh: searched like the MinGW root, so that
# find_package(Qt6) finds it and nothing of the Linux host's Qt; the host's Qt supplies the
# build tools (moc, uic, rcc).
if(PYKORA_QT_WINDOWS)
    list(APPEND CMAKE_FIND_ROOT_PATH ${PYKORA_QT_WINDOWS})
    list(APPEND CMAKE_PREFIX_PATH ${PYKORA_QT_WINDOWS})
    set(QT_HOST_PATH /usr CACHE PATH "")
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PYKORA_QT_WINDOWS)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# One self-contained .exe each: no MinGW runtime DLLs to ship or to find under Wine.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# ctest and GoogleTest's test discovery run the programs through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
