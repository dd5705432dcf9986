# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one QtTest program under Wine and prints what it wrote. Under Wine, QtTest's output
# does not reach a Linux pipe and variables named QT_* do not reach the program, so the
# platform and the output file go on the command line.
#   cmake -DEMULATOR=wine64 -DPROGRAM=x.exe -DOUT=x.txt [-DPLATFORM=windows] [-DNEEDS_DISPLAY=ON]
#         -P RunQtTest.cmake
if(NEEDS_DISPLAY AND "$ENV{DISPLAY}" STREQUAL "")
    message("SKIPPED: needs the windows platform plugin on an X display (set DISPLAY)")
    return()
endif()
set(args)
if(PLATFORM)
    list(APPEND args -platform ${PLATFORM})
endif()
file(REMOVE "${OUT}")
# A Linux path is drive Z: under Wine.
execute_process(COMMAND ${EMULATOR} "${PROGRAM}" ${args} -o "Z:${OUT},txt"
                RESULT_VARIABLE rc TIMEOUT 1200)
if(EXISTS "${OUT}")
    file(READ "${OUT}" said)
    message("${said}")
endif()
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ended with ${rc}")
endif()
