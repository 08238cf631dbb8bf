#include "split/SplitNames.h"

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

std::string SplitBasePath(const std::string& outputDir, const std::string& inputFile)
{
    const std::string name = PathFindFileName(inputFile);
    if (!outputDir.empty() && PATH_SEPARATORS.find(outputDir.back()) != std::string_view::npos)
        return outputDir + name;
    return outputDir + PATH_SEPARATOR + name;
}
