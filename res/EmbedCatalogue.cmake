# Turns the catalogue text file into a C++ table, so that the program carries
# its texts without reading any file at run time.
# In: CATALOGUE (the text file), OUTPUT (the source to write).
file(STRINGS "${CATALOGUE}" lines ENCODING UTF-8)
set(entries "")
foreach(line IN LISTS lines)
    if(line MATCHES "^#" OR line STREQUAL "")
        continue()
    endif()
    if(NOT line MATCHES "^([0-9]+)\t(.*)$")
        message(FATAL_ERROR "catalogue line is not 'number<TAB>text': ${line}")
    endif()
    string(APPEND entries "    {${CMAKE_MATCH_1}, R\"txt(${CMAKE_MATCH_2})txt\"},\n")
endforeach()
file(WRITE "${OUTPUT}.tmp"
"// Made from res/catalogue.txt by res/EmbedCatalogue.cmake; edit that file instead.
#include \"core/CatalogueData.h\"

const std::map<int, std::string_view>& CatalogueEntries()
{
    // Never destroyed: a worker may still report while the process ends.
    static const auto* entries = new std::map<int, std::string_view>{
${entries}    };
    return *entries;
}
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
