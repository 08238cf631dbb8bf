# Runs the program as it is started over SSH or on a text console, where no window can be
# shown: each case's arguments, the status it must end with and what standard error must say.
#   cmake -DPROGRAM=<partwright> -DFILE=<an existing file> -P NoDisplay.cmake
cmake_minimum_required(VERSION 3.25)
# Arguments are separated by spaces.
set(cases
    "--bogus|2|Unknown option: --bogus.*Usage: partwright"
    "--split ${FILE} ${FILE}|2|--split takes one file, or none.*Usage: partwright"
    "--checksum ${FILE}|1|There is no display to show the window on"
    "--compare|1|There is no display to show the window on"
    "|1|There is no display to show the window on")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 arguments)
    list(GET fields 1 expected_status)
    list(GET fields 2 expected_error)
    separate_arguments(arguments UNIX_COMMAND "${arguments}")
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
                ${PROGRAM} ${arguments}
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE error TIMEOUT 30)
    if(NOT status STREQUAL expected_status OR NOT error MATCHES "${expected_error}")
        message(SEND_ERROR "partwright ${arguments}: status ${status}, standard error:\n${error}")
    endif()
endforeach()
