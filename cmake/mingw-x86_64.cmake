# Windows, 64-bit.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)

# Debian's Wine loader, which is not on the PATH, runs what is built here:
# ctest lists and runs the tests through it.
find_program(PARTWRIGHT_WINE64 wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(PARTWRIGHT_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${PARTWRIGHT_WINE64})
endif()
