// How parts are named: the file they join into, a point, and the part's
// number, zero-padded; as a split writes them and a join and the checksum
// files of a set find them again. And a path's own file name, which both go by.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Part numbers are written with at least this many digits, zero-padded.
constexpr int PART_NUMBER_DIGITS = 4;
// Most other splitters number their parts with three: movie.avi.001.
constexpr int SHORT_PART_NUMBER_DIGITS = 3;

// The largest part number that many digits can write: 9999 for four.
constexpr std::uint64_t MaxPartNumber(int digits)
{
    std::uint64_t limit = 0;
    for (int digit = 0; digit < digits; ++digit)
        limit = limit * 10 + 9;
    return limit;
}

// basePath, a point, and k zero-padded to digits: movie.avi.0001.
std::string PartPath(const std::string& basePath, std::uint32_t k, int digits = PART_NUMBER_DIGITS);

// The text after the last separator, or the whole path when it has none.
std::string PathFindFileName(const std::string& path);

struct PartName {
    // The path without the point and the number: the file the parts join into.
    std::string base;
    std::uint32_t number = 0;
    // Of the number as written: 4, or 3.
    int width = 0;
};

// What a part's name says, when path ends in a part number (a point and four
// digits, 0001 to 9999, or three, 001 to 999) after a name.
std::optional<PartName> ParsePartName(const std::string& path);
