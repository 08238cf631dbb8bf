// The CRC-32 lists other programs write beside files: .sfv ("name CRC" lines,
// ";" comments) and the .crc file other file managers write when they split
// ("filename=", "size=" and "crc32=" lines, for the whole file). Both come
// from anywhere: every line is read in bounded memory, and one that does not
// parse is reported with its number, never skipped.
#pragma once

#include "platform/File.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A file a list names, and what it should be.
struct CrcEntry {
    // As the list gives it: relative to the list's folder unless absolute.
    std::string name;
    std::uint32_t crc = 0;
    // A .crc gives the size too; an .sfv does not.
    std::optional<std::uint64_t> size;
    // Of the line that names the file, counted from 1.
    std::uint64_t line = 0;
};

struct CrcList {
    std::vector<CrcEntry> entries;
    // The first line that does not parse, or that a .crc gives twice or
    // leaves out; 0 when there is none.
    std::uint64_t badLine = 0;
};

// More entries than this are no list of one split's files: the line past them is reported.
constexpr std::size_t kMaxCrcEntries = 10000;

// Eight hexadecimal digits, in either case; none for anything else.
std::optional<std::uint32_t> ParseCrcDigits(std::string_view text);

// Each reads file, open for reading, from where it stands; they throw its read errors.
CrcList ReadSfvList(CFile& file);
CrcList ReadCrcFile(CFile& file);

// True for a name a program may write in the folder it is read in: no
// separator of either system, no "." or "..", no drive or stream (":"), no
// device name of Windows (CON, NUL, COM1, LPT1, ... with any extension).
bool IsBareFileName(std::string_view name);
