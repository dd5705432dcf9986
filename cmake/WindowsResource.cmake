# SPDX-License-Identifier: GPL-3.0-or-later
# Gives a Windows executable the program's icon and version information.
#   pykora_windows_resource(<target> "<file description>")
# Does nothing elsewhere.
function(pykora_windows_resource target description)
    if(NOT WIN32)
        return()
    endif()
    set(PYKORA_RC_NAME ${target})
    set(PYKORA_RC_FILE ${target}.exe)
    set(PYKORA_RC_DESCRIPTION "${description}")
    set(PYKORA_RC_ICON ${PROJECT_SOURCE_DIR}/dist/windows/pykora.ico)
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/dist/windows/pykora.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
endfunction()
