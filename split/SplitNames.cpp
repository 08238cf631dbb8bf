/*
 * Turns a source's length, a part size and an output folder into the plan of a split. The base
 * path leads to the names of the parts, and their count and last length follow from the two sizes.
 */
#include "split/SplitNames.h"

#include "core/Catalogue.h"
#include "platform/Path.h"

#include <limits>

std::string SplitBasePath(const std::string& outputDir, const std::string& inputFile)
{
    const std::string name = PathFindFileName(inputFile);
    if (!outputDir.empty() && PATH_SEPARATORS.find(outputDir.back()) != std::string_view::npos)
        return outputDir + name;
    return outputDir + PATH_SEPARATOR + name;
}

const SizePreset kSizePresets[6] = {
    {"fat32", IDS_PRESET_FAT32, 4294967295},   {"cd", IDS_PRESET_CD, 737280000},
    {"dvd", IDS_PRESET_DVD, 4700372992},       {"dvd-dl", IDS_PRESET_DVD_DL, 8543666176},
    {"bd", IDS_PRESET_BD, 25025314816},        {"email", IDS_PRESET_EMAIL, 26214400},
};

const SizePreset* FindSizePreset(const std::string& name)
{
    for (const SizePreset& preset : kSizePresets)
        if (name == preset.name)
            return &preset;
    return nullptr;
}

std::optional<SizeInUnit> ShowSizeInUnit(std::uint64_t bytes, int unit)
{
    const auto fits = [bytes](int tried) {
        const int shift = 10 * tried;
        return bytes != 0 && (bytes & ((std::uint64_t{1} << shift) - 1)) == 0
            && (bytes >> shift) <= std::numeric_limits<unsigned>::max();
    };
    // 737280000 bytes are 703.125 MBytes, so with unit 2 given, 2 and 3 fail and the search ends
    // at 720000 KBytes.
    int tried = unit;
    for (int larger = 3; !fits(tried) && larger >= 0; --larger)
        tried = larger;
    if (!fits(tried))
        return std::nullopt;
    return SizeInUnit{static_cast<unsigned>(bytes >> (10 * tried)), tried};
}

// partSize must not be 0, as PartCount divides by it.
PlannedWrite SplitWrite(const std::string& outputDir, const std::string& basePath, std::uint64_t length,
                        std::uint64_t partSize)
{
    PlannedWrite write{outputDir, PartCount(length, partSize), partSize, 0, {}};
    // 10 bytes in parts of 4 make 3 parts, the last of 10 - 2 * 4 = 2 bytes. With no parts, count
    // - 1 would wrap.
    write.lastLength = write.count == 0 ? 0 : length - (write.count - 1) * partSize;
    // Only the list of names stops at MAX_SPLIT_PARTS; count keeps the full number.
    for (std::uint64_t k = 1; k <= write.count && k <= MAX_SPLIT_PARTS; ++k)
        write.overwritten.push_back(PartPath(basePath, static_cast<std::uint32_t>(k)));
    return write;
}
