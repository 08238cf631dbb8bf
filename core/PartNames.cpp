#include "core/PartNames.h"

#include "platform/Path.h"

#include <cstdio>

std::string PartPath(const std::string& basePath, std::uint32_t k, int digits)
{
    char number[16];
    std::snprintf(number, sizeof number, ".%.*u", digits, k);
    return basePath + number;
}

std::string PathFindFileName(const std::string& path)
{
    const auto separator = path.find_last_of(PATH_SEPARATORS);
    return separator == std::string::npos ? path : path.substr(separator + 1);
}
