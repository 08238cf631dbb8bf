# Windows, 32-bit.
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)

# Debian's 32-bit Wine loader (wine32, from the i386 architecture), which is
# not on the PATH, runs what is built here: ctest lists and runs the tests
# through it.
find_program(PARTWRIGHT_WINE32 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(PARTWRIGHT_WINE32)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${PARTWRIGHT_WINE32})
endif()
