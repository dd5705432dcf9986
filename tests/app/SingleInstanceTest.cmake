# Starts the program, then a second copy, which must end at once with exit code 1; after
# the first copy is killed the next start must succeed.
set(runtime "${CMAKE_CURRENT_BINARY_DIR}/single_instance_runtime")
file(REMOVE_RECURSE "${runtime}")
file(MAKE_DIRECTORY "${runtime}")
file(CHMOD "${runtime}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(ENV{XDG_RUNTIME_DIR} "${runtime}")
set(ENV{QT_QPA_PLATFORM} "offscreen")

function(start_first pidvar)
    execute_process(COMMAND sh -c "\"${PYKORA}\" >/dev/null 2>&1 & echo $!" OUTPUT_VARIABLE pid
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    # Wait until the first copy holds its lock.
    foreach(i RANGE 100)
        if(EXISTS "${runtime}/pykora.lock")
            break()
        endif()
        execute_process(COMMAND sleep 0.1)
    endforeach()
    execute_process(COMMAND sleep 0.5)
    set(${pidvar} ${pid} PARENT_SCOPE)
endfunction()

start_first(first)
execute_process(COMMAND "${PYKORA}" RESULT_VARIABLE second TIMEOUT 30)
if(NOT second EQUAL 1)
    execute_process(COMMAND kill -9 ${first})
    message(FATAL_ERROR "the second copy ended with ${second}, not 1")
endif()

# A killed copy leaves no lock that stops the next start.
execute_process(COMMAND kill -9 ${first})
execute_process(COMMAND sleep 0.5)
start_first(third)
execute_process(COMMAND sh -c "kill -0 ${third}" RESULT_VARIABLE alive)
execute_process(COMMAND "${PYKORA}" RESULT_VARIABLE fourth TIMEOUT 30)
execute_process(COMMAND kill -9 ${third})
if(NOT alive EQUAL 0)
    message(FATAL_ERROR "the program did not start again after a copy was killed")
endif()
if(NOT fourth EQUAL 1)
    message(FATAL_ERROR "after the restart a second copy ended with ${fourth}, not 1")
endif()
message(STATUS "single instance: second copy exit 1, restart after SIGKILL works")
