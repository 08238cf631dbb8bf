#include "split/SplitNames.h"

#include <cstdio>

std::string PartPath(const std::string& basePath, std::uint32_t k)
{
    char number[16];
    std::snprintf(number, sizeof number, ".%.*u", PART_NUMBER_DIGITS, k);
    return basePath + number;
}

std::string PathFindFileName(const std::string& path)
{
    const auto separator = path.rfind('/');
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string SplitBasePath(const std::string& outputDir, const std::string& inputFile)
{
    const bool hasSeparator = !outputDir.empty() && outputDir.back() == '/';
    return outputDir + (hasSeparator ? "" : "/") + PathFindFileName(inputFile);
}
