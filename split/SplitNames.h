// How a split counts and sizes its parts, and where it writes them.
#pragma once

#include "core/PartNames.h"
#include "core/Room.h"

#include <cstdint>
#include <optional>
#include <string>

constexpr std::uint64_t MAX_SPLIT_PARTS = MaxPartNumber(PART_NUMBER_DIGITS);

// How many parts of partSize bytes hold length bytes: the last may be shorter.
constexpr std::uint64_t PartCount(std::uint64_t length, std::uint64_t partSize)
{
    return length / partSize + (length % partSize != 0 ? 1 : 0);
}

// The smallest part size that cuts length bytes into no more than parts
// parts. One size cannot always make exactly that many: 9 bytes in 4 parts
// take 3 bytes a part, and make 3.
constexpr std::uint64_t EqualPartSize(std::uint64_t length, std::uint64_t parts)
{
    return PartCount(length, parts);
}

// A part size that fits where the parts are carried: a medium, a file
// system's largest file, a mail's attachment limit.
struct SizePreset {
    // As the command line takes it.
    const char* name;
    // As the dialog shows it.
    int text;
    std::uint64_t bytes;
};

extern const SizePreset kSizePresets[6];

// The preset of that command-line name, if there is one.
const SizePreset* FindSizePreset(const std::string& name);

// A size as the size field and its unit box show it: the number and the
// unit's index, the power of 1024.
struct SizeInUnit {
    unsigned number = 0;
    int unit = 0;
};

// bytes in the unit given where they are a whole number of it, otherwise in
// the largest unit they are a whole number of, always exactly; none where no
// number of the field's type can show them.
std::optional<SizeInUnit> ShowSizeInUnit(std::uint64_t bytes, int unit);

// The output directory with one separator before the input file's own name.
std::string SplitBasePath(const std::string& outputDir, const std::string& inputFile);

// The parts a split of length bytes into parts of partSize writes, and the
// parts of those names an earlier split left, which it empties.
PlannedWrite SplitWrite(const std::string& outputDir, const std::string& basePath, std::uint64_t length,
                        std::uint64_t partSize);
