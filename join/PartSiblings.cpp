#include "join/PartSiblings.h"

#include "platform/FileSystemPath.h"
#include "platform/Path.h"
#include "split/SplitNames.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <system_error>

namespace {

// The size of a regular file, or of the one a symbolic link leads to: what a
// join can read. None for anything else.
std::optional<std::uintmax_t> PartSize(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path name = FileSystemPath(path);
    if (!std::filesystem::is_regular_file(name, error))
        return std::nullopt;
    const std::uintmax_t size = std::filesystem::file_size(name, error);
    return error ? std::nullopt : std::optional(size);
}

// Anything at all under the name, a dangling symbolic link included: a join
// there would write over it or through it. A name that cannot be looked at
// counts as taken.
bool AnythingAt(const std::string& path)
{
    std::error_code error;
    return std::filesystem::symlink_status(FileSystemPath(path), error).type()
        != std::filesystem::file_type::not_found;
}

} // namespace

std::optional<PartSiblings> FindPartSiblings(const std::string& path)
{
    constexpr std::size_t suffixLength = PART_NUMBER_DIGITS + 1;
    if (path.size() <= suffixLength || path[path.size() - suffixLength] != '.')
        return std::nullopt;
    const std::string digits = path.substr(path.size() - PART_NUMBER_DIGITS);
    if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
        return std::nullopt;
    const auto number = static_cast<std::uint32_t>(std::stoul(digits));
    const std::string base = path.substr(0, path.size() - suffixLength);
    // A name that is only the number ("/folder/.0001") names no file to join into.
    if (number == 0 || base.empty() || PATH_SEPARATORS.find(base.back()) != std::string_view::npos)
        return std::nullopt;
    // Only what one split can have written: every part the size of the first
    // but the last, which is no larger. Parts left from an earlier split into
    // other sizes break that, and are not taken.
    PartSiblings siblings;
    std::optional<std::uintmax_t> first;
    std::optional<std::uintmax_t> previous;
    for (std::uint32_t k = 1; k <= MAX_SPLIT_PARTS && previous == first; ++k) {
        const std::optional<std::uintmax_t> size = PartSize(PartPath(base, k));
        if (!size || (first && *size > *first))
            break;
        if (!first)
            first = size;
        previous = size;
        siblings.parts.push_back(PartPath(base, k));
    }
    if (siblings.parts.size() < number)
        return std::nullopt;
    if (!AnythingAt(base))
        siblings.destination = base;
    return siblings;
}
