# SPDX-License-Identifier: GPL-3.0-or-later
# Watches pykora-cli save a roster under strace: the new file's data must reach the disk
# before it is renamed over the old file, and the folder after, so that a power loss leaves
# the old file or the new one, never an empty one.
#   cmake -DPYKORA_CLI=<program> -DWORK=<scratch folder> -P SaveDurabilityTest.cmake
# Prints "SKIPPED:" where strace is missing or may not trace.

find_program(STRACE strace)
if(NOT STRACE)
    message(STATUS "SKIPPED: no strace")
    return()
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
string(ASCII 13 CR)
set(roster "${WORK}/roster.txt")
file(WRITE "${roster}" "A\t\t\t\t\t\t\t\t\t\t${CR}\nB\t\t\t\t\t\t\t\t\t\t${CR}\n")

execute_process(COMMAND "${STRACE}" -f -y -qq -o "${WORK}/trace.txt"
                        -e trace=fsync,fdatasync,rename,renameat,renameat2
                        "${PYKORA_CLI}" generate "${roster}" -o "${roster}" --seed 1
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT EXISTS "${WORK}/trace.txt" OR err MATCHES "ptrace|Operation not permitted")
    message(STATUS "SKIPPED: strace cannot trace here: ${err}")
    return()
endif()
if(NOT code EQUAL 0)
    message(FATAL_ERROR "generate failed (${code}): ${err}")
endif()

file(STRINGS "${WORK}/trace.txt" calls)
string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" folder "${WORK}")
set(step "write")
foreach(call IN LISTS calls)
    if(step STREQUAL "write" AND call MATCHES "f(data)?sync\\([0-9]+<[^>]*/\\.roster\\.txt\\.pykora-[0-9a-f]+\\.tmp>\\) *= 0")
        set(step "flushed")
    elseif(call MATCHES "rename[a-z0-9]*\\(.*\\.roster\\.txt\\.pykora-[0-9a-f]+\\.tmp\".*roster\\.txt\"")
        if(NOT step STREQUAL "flushed")
            message(FATAL_ERROR "renamed before the data was flushed:\n${calls}")
        endif()
        set(step "renamed")
    elseif(step STREQUAL "renamed" AND call MATCHES "fsync\\([0-9]+<${folder}>\\) *= 0")
        set(step "done")
    endif()
endforeach()
if(NOT step STREQUAL "done")
    string(REPLACE ";" "\n" shown "${calls}")
    message(FATAL_ERROR "the save stopped at '${step}' of write, flush, rename, flush the folder:\n${shown}")
endif()
