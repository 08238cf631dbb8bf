# Turns the dialog templates, the catalogue and the maker's texts into the
# Windows resource script of the program, so that the Windows dialogs are made
# by the system from the same templates the Linux side reads.
# In: TEMPLATES (the template files), CATALOGUE, MAKER (maker.json as made from res/maker.json.in),
#     ICON and LOGO (.ico files), MANIFEST, VERSION (major.minor.patch),
#     OUTPUT (the script to write).

cmake_policy(VERSION 3.25)

# A text as a resource-script string: quotes doubled, backslashes kept.
function(rc_string text out)
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\"\"" text "${text}")
    set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

file(READ "${MAKER}" maker)

# A template text "@key" stands for the maker's text of that key.
function(template_text text out)
    if(text MATCHES "^@(.*)$")
        string(JSON text GET "${maker}" "${CMAKE_MATCH_1}")
    endif()
    rc_string("${text}" quoted)
    set(${out} "${quoted}" PARENT_SCOPE)
endfunction()

# The resource numbers of what the script carries besides the dialogs. The
# program's icon has the lowest number, so that the shell shows it.
set(icon_id 1)
set(logo_id 2)
# The application's title, where the class library keeps it.
set(app_title_id 57344)

set(dialogs "")
foreach(template IN LISTS TEMPLATES)
    file(READ "${template}" json)
    string(JSON number GET "${json}" id)
    string(JSON caption GET "${json}" caption)
    string(JSON width GET "${json}" size 0)
    string(JSON height GET "${json}" size 1)
    rc_string("${caption}" caption)
    string(APPEND dialogs "
${number} DIALOGEX 0, 0, ${width}, ${height}
STYLE DS_SHELLFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION ${caption}
FONT 8, \"MS Shell Dlg\", 0, 0, 0x1
BEGIN
")
    set(default_taken FALSE)
    string(JSON count LENGTH "${json}" controls)
    math(EXPR last "${count} - 1")
    foreach(index RANGE ${last})
        string(JSON control GET "${json}" controls ${index})
        string(JSON id GET "${control}" id)
        string(JSON kind GET "${control}" kind)
        string(JSON text ERROR_VARIABLE no_text GET "${control}" text)
        if(no_text)
            set(text "")
        endif()
        string(JSON rect_x GET "${control}" rect 0)
        string(JSON rect_y GET "${control}" rect 1)
        string(JSON rect_w GET "${control}" rect 2)
        string(JSON rect_h GET "${control}" rect 3)
        set(rect "${rect_x}, ${rect_y}, ${rect_w}, ${rect_h}")
        set(flags "")
        string(JSON style_count ERROR_VARIABLE no_style LENGTH "${control}" style)
        if(NOT no_style AND style_count GREATER 0)
            math(EXPR style_last "${style_count} - 1")
            foreach(style_index RANGE ${style_last})
                string(JSON flag GET "${control}" style ${style_index})
                list(APPEND flags ${flag})
            endforeach()
        endif()

        # Every control is written with its whole style, so that no
        # statement's defaults add what the template does not say.
        set(style "WS_CHILD")
        if("tabstop" IN_LIST flags)
            string(APPEND style " | WS_TABSTOP")
        endif()
        if("disabled" IN_LIST flags)
            string(APPEND style " | WS_DISABLED")
        endif()
        # Visible unless hidden; the compiler adds WS_VISIBLE on its own, so a
        # hidden control takes it away, last.
        if("hidden" IN_LIST flags)
            string(APPEND style " | NOT WS_VISIBLE")
        else()
            string(APPEND style " | WS_VISIBLE")
        endif()
        template_text("${text}" quoted)

        if(kind STREQUAL "static")
            # A static takes no clicks: moves and clicks over it reach the
            # dialog, as they do over its surface.
            if("center" IN_LIST flags)
                set(align SS_CENTER)
            elseif("right" IN_LIST flags)
                set(align SS_RIGHT)
            elseif("wrap" IN_LIST flags)
                set(align SS_LEFT)
            else()
                set(align SS_LEFTNOWORDWRAP)
            endif()
            set(line "CONTROL ${quoted}, ${id}, \"Static\", ${align} | SS_NOPREFIX | ${style}, ${rect}")
        elseif(kind STREQUAL "bitmap")
            if(NOT text STREQUAL ":/logo.png")
                message(FATAL_ERROR "${template}: no picture resource for ${text}")
            endif()
            set(line "CONTROL ${logo_id}, ${id}, \"Static\", SS_ICON | SS_REALSIZEIMAGE | ${style}, ${rect}")
        elseif(kind STREQUAL "groupbox")
            set(line "CONTROL ${quoted}, ${id}, \"Button\", BS_GROUPBOX | ${style}, ${rect}")
        elseif(kind STREQUAL "edit")
            # Several lines wrap their text and scroll down, not sideways.
            if("multiline" IN_LIST flags)
                set(edit_style "ES_MULTILINE | ES_AUTOVSCROLL | WS_BORDER")
            else()
                set(edit_style "ES_AUTOHSCROLL | WS_BORDER")
            endif()
            if("number" IN_LIST flags)
                string(APPEND edit_style " | ES_NUMBER")
            endif()
            if("center" IN_LIST flags)
                string(APPEND edit_style " | ES_CENTER")
            endif()
            if("readonly" IN_LIST flags)
                string(APPEND edit_style " | ES_READONLY")
            endif()
            set(line "CONTROL ${quoted}, ${id}, \"Edit\", ${edit_style} | ${style}, ${rect}, WS_EX_CLIENTEDGE")
        elseif(kind STREQUAL "button" OR kind STREQUAL "defbutton")
            # The first button the template marks as default is the dialog's default.
            if(kind STREQUAL "defbutton" AND NOT default_taken)
                set(default_taken TRUE)
                set(line "DEFPUSHBUTTON ${quoted}, ${id}, ${rect}, BS_DEFPUSHBUTTON | ${style}")
            else()
                set(line "PUSHBUTTON ${quoted}, ${id}, ${rect}, BS_PUSHBUTTON | ${style}")
            endif()
        elseif(kind STREQUAL "checkbox")
            set(line "AUTOCHECKBOX ${quoted}, ${id}, ${rect}, BS_AUTOCHECKBOX | ${style}")
        elseif(kind STREQUAL "spin")
            set(line "CONTROL \"\", ${id}, \"msctls_updown32\", UDS_ARROWKEYS | ${style}, ${rect}")
        elseif(kind STREQUAL "combo")
            set(line "COMBOBOX ${id}, ${rect}, CBS_DROPDOWNLIST | WS_VSCROLL | ${style}")
        elseif(kind STREQUAL "listbox")
            set(line "LISTBOX ${id}, ${rect}, LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_BORDER | WS_VSCROLL | WS_HSCROLL | ${style}")
        elseif(kind STREQUAL "progress")
            set(line "CONTROL \"\", ${id}, \"msctls_progress32\", ${style}, ${rect}")
        else()
            message(FATAL_ERROR "${template}: no control of kind ${kind}")
        endif()
        string(APPEND dialogs "    ${line}\n")
    endforeach()
    string(APPEND dialogs "END\n")
endforeach()

set(strings "")
file(STRINGS "${CATALOGUE}" lines ENCODING UTF-8)
foreach(line IN LISTS lines)
    if(line MATCHES "^([0-9]+)\t(.*)$")
        rc_string("${CMAKE_MATCH_2}" quoted)
        string(APPEND strings "    ${CMAKE_MATCH_1}, ${quoted}\n")
    endif()
endforeach()
string(JSON name GET "${maker}" name)
string(JSON copyright GET "${maker}" copyright)
rc_string("${name}" name)
rc_string("${copyright}" copyright)
string(APPEND strings "    ${app_title_id}, ${name}\n")

string(REPLACE "." "," version_commas "${VERSION}")

file(WRITE "${OUTPUT}.tmp"
"// Made from res/dialogs/*.json, res/catalogue.txt and res/maker.json.in by
// res/DialogResources.cmake; edit those instead.
#pragma code_page(65001)
#include <windows.h>
#include <commctrl.h>

${icon_id} ICON \"${ICON}\"
${logo_id} ICON \"${LOGO}\"
CREATEPROCESS_MANIFEST_RESOURCE_ID RT_MANIFEST \"${MANIFEST}\"
${dialogs}
STRINGTABLE
BEGIN
${strings}END

VS_VERSION_INFO VERSIONINFO
FILEVERSION ${version_commas},0
PRODUCTVERSION ${version_commas},0
FILEFLAGSMASK VS_FFI_FILEFLAGSMASK
FILEOS VOS_NT_WINDOWS32
FILETYPE VFT_APP
BEGIN
    BLOCK \"StringFileInfo\"
    BEGIN
        BLOCK \"040904B0\"
        BEGIN
            VALUE \"CompanyName\", \"Quorvane\"
            VALUE \"FileDescription\", ${name}
            VALUE \"FileVersion\", \"${VERSION}\"
            VALUE \"InternalName\", \"partwright\"
            VALUE \"LegalCopyright\", ${copyright}
            VALUE \"OriginalFilename\", \"partwright.exe\"
            VALUE \"ProductName\", ${name}
            VALUE \"ProductVersion\", \"${VERSION}\"
        END
    END
    BLOCK \"VarFileInfo\"
    BEGIN
        VALUE \"Translation\", 0x409, 1200
    END
END
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
