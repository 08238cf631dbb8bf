// How split parts are named and counted.
#pragma once

#include <cstdint>
#include <string>

// Part numbers are written with at least this many digits, zero-padded.
constexpr int PART_NUMBER_DIGITS = 4;

// The largest part number that PART_NUMBER_DIGITS digits can write: 9999.
constexpr std::uint64_t MAX_SPLIT_PARTS = [] {
    std::uint64_t limit = 0;
    for (int digit = 0; digit < PART_NUMBER_DIGITS; ++digit)
        limit = limit * 10 + 9;
    return limit;
}();

// basePath, a point, and k zero-padded: movie.avi.0001.
std::string PartPath(const std::string& basePath, std::uint32_t k);

// The output directory with one separator before the input file's own name.
std::string SplitBasePath(const std::string& outputDir, const std::string& inputFile);

// The text after the last separator, or the whole path when it has none.
std::string PathFindFileName(const std::string& path);
