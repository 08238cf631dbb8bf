# Installs a build into a scratch DESTDIR and checks that exactly the expected files land
# where a Linux desktop and Debian look for them.
#   cmake -DBUILD=<build folder> -DROOT=<scratch folder> -DVERSION=<program version> -P CheckInstall.cmake
file(REMOVE_RECURSE ${ROOT})
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${ROOT} ${CMAKE_COMMAND} --install ${BUILD} --prefix /usr
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

set(metainfo usr/share/metainfo/example.quorvane.Partwright.metainfo.xml)
set(icon_sizes 16 32 48 64 128 256)
set(expected
    usr/bin/partwright
    usr/share/applications/partwright.desktop
    usr/share/doc/partwright/changelog.gz
    usr/share/doc/partwright/copyright
    usr/share/icons/hicolor/scalable/apps/partwright.svg
    usr/share/kio/servicemenus/partwright.desktop
    usr/share/kio/servicemenus/partwright-compare.desktop
    usr/share/kio/servicemenus/partwright-checksum.desktop
    usr/share/man/man1/partwright.1.gz
    ${metainfo})
foreach(operation split split-fat32 join compare checksum check)
    list(APPEND expected usr/share/nemo/actions/partwright-${operation}.nemo_action)
endforeach()
foreach(size IN LISTS icon_sizes)
    list(APPEND expected usr/share/icons/hicolor/${size}x${size}/apps/partwright.png)
endforeach()
list(SORT expected)
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${ROOT} ${ROOT}/*)
list(SORT installed)
if(NOT installed STREQUAL expected)
    string(REPLACE ";" "\n  " installed "${installed}")
    string(REPLACE ";" "\n  " expected "${expected}")
    message(FATAL_ERROR "Installed:\n  ${installed}\nexpected:\n  ${expected}")
endif()

# A theme looks an icon up by the size its folder names: the picture must have that size.
foreach(size IN LISTS icon_sizes)
    set(icon ${ROOT}/usr/share/icons/hicolor/${size}x${size}/apps/partwright.png)
    file(READ ${icon} header HEX OFFSET 16 LIMIT 8)
    string(SUBSTRING ${header} 0 8 width)
    string(SUBSTRING ${header} 8 8 height)
    math(EXPR width 0x${width})
    math(EXPR height 0x${height})
    if(NOT width EQUAL size OR NOT height EQUAL size)
        message(FATAL_ERROR "${icon} is ${width}x${height}, not ${size}x${size}")
    endif()
endforeach()

file(READ ${ROOT}/${metainfo} entry)
if(NOT entry MATCHES "<release version=\"${VERSION}\"")
    message(FATAL_ERROR "${metainfo} has no release ${VERSION}")
endif()
if(NOT entry MATCHES "<launchable type=\"desktop-id\">([^<]+)</launchable>"
   OR NOT EXISTS ${ROOT}/usr/share/applications/${CMAKE_MATCH_1})
    message(FATAL_ERROR "${metainfo} launches no installed desktop entry")
endif()

# Every launcher and context-menu entry calls the program with an option it knows.
execute_process(COMMAND ${BUILD}/app/partwright --help OUTPUT_VARIABLE usage COMMAND_ERROR_IS_FATAL ANY)
file(GLOB menus ${ROOT}/usr/share/applications/*.desktop ${ROOT}/usr/share/kio/servicemenus/*.desktop
     ${ROOT}/usr/share/nemo/actions/*.nemo_action)
foreach(menu IN LISTS menus)
    file(STRINGS ${menu} commands REGEX "^Exec=")
    foreach(command IN LISTS commands)
        if(NOT command MATCHES "^Exec=partwright(( --[a-z-]+( [a-z0-9]+)?)*) %[fF]$")
            message(FATAL_ERROR "${menu}: ${command} does not call partwright with the files")
        endif()
        string(REGEX MATCHALL "--[a-z-]+" options "${CMAKE_MATCH_1}")
        foreach(option IN LISTS options)
            string(FIND "${usage}" "${option} " known)
            if(known EQUAL -1)
                message(FATAL_ERROR "${menu}: partwright has no option ${option}")
            endif()
        endforeach()
    endforeach()
endforeach()

# The entry, its desktop file and icon as a software centre reads them, when the validator is here.
find_program(APPSTREAMCLI appstreamcli)
if(APPSTREAMCLI)
    execute_process(COMMAND ${APPSTREAMCLI} validate-tree --no-net ${ROOT} COMMAND_ERROR_IS_FATAL ANY)
endif()
