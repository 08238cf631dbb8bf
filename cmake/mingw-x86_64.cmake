# Cross-builds for Windows (x86_64) with Debian's mingw-w64, posix thread model
# (std::thread), and a static runtime: the programs need no DLL but the system's.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Debian's Wine loader, which is not on the PATH, runs what is built here:
# ctest lists and runs the tests through it.
find_program(PARTWRIGHT_WINE64 wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(PARTWRIGHT_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${PARTWRIGHT_WINE64})
endif()
