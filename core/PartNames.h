// How parts are named: the file they join into, a point, and the part's
// number, zero-padded; as a split writes them and a join and the checksum
// files of a set find them again. And a path's own file name, which both go by.
#pragma once

#include <cstdint>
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
