#include "core/PartNames.h"

#include "platform/Path.h"

#include <algorithm>
#include <cctype>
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

std::optional<PartName> ParsePartName(const std::string& path)
{
    // Four digits, as this program numbers parts, or three, as most others do.
    const std::size_t point = path.find_last_of('.');
    if (point == std::string::npos)
        return std::nullopt;
    const std::string digits = path.substr(point + 1);
    const int width = static_cast<int>(digits.size());
    if ((width != PART_NUMBER_DIGITS && width != SHORT_PART_NUMBER_DIGITS)
        || !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
        return std::nullopt;
    const auto number = static_cast<std::uint32_t>(std::stoul(digits));
    const std::string base = path.substr(0, point);
    // A name that is only the number ("/folder/.0001") names no file to join into.
    if (number == 0 || base.empty() || PATH_SEPARATORS.find(base.back()) != std::string_view::npos)
        return std::nullopt;
    return PartName{base, number, width};
}
