# Turns the dialog templates' numbers into the C++ constants the dialogs use,
# so that a template and its dialog can never disagree on a number.
# In: TEMPLATES (the template files), OUTPUT (the header to write).
set(constants "")
foreach(template IN LISTS TEMPLATES)
    file(READ "${template}" json)
    set(named "")
    string(JSON dialogName ERROR_VARIABLE missing GET "${json}" name)
    if(NOT missing)
        string(JSON dialogId GET "${json}" id)
        list(APPEND named "${dialogName}=${dialogId}")
    endif()
    string(JSON count LENGTH "${json}" controls)
    math(EXPR last "${count} - 1")
    foreach(index RANGE ${last})
        string(JSON name ERROR_VARIABLE missing GET "${json}" controls ${index} name)
        if(NOT missing)
            string(JSON id GET "${json}" controls ${index} id)
            list(APPEND named "${name}=${id}")
        endif()
    endforeach()
    # A name shared by several templates (the frame's controls) must mean one number.
    foreach(pair IN LISTS named)
        string(REPLACE "=" ";" pair "${pair}")
        list(GET pair 0 name)
        list(GET pair 1 id)
        if(DEFINED number_${name} AND NOT number_${name} EQUAL id)
            message(FATAL_ERROR "${template}: ${name} is ${id} here and ${number_${name}} elsewhere")
        endif()
        if(NOT DEFINED number_${name})
            set(number_${name} ${id})
            string(APPEND constants "constexpr int ${name} = ${id};\n")
        endif()
    endforeach()
endforeach()
file(WRITE "${OUTPUT}.tmp"
"// Made from res/dialogs/*.json by res/DialogIds.cmake; edit the templates instead.
#pragma once

${constants}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
