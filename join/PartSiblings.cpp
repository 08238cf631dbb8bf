#include "join/PartSiblings.h"

#include "core/PartNames.h"
#include "join/SetChecks.h"
#include "platform/File.h"
#include "platform/Path.h"

#include <cstdint>

namespace {

// The size of a regular file, or of the one a symbolic link leads to: what a
// join can read. None for anything else.
std::optional<std::uint64_t> PartSize(const std::string& path)
{
    const PathEntry entry = EntryAt(path);
    return entry.kind == PathEntry::File ? std::optional(entry.size) : std::nullopt;
}

} // namespace

std::optional<PartSiblings> FindPartSiblings(const std::string& path)
{
    const std::optional<PartName> name = ParsePartName(path);
    if (!name)
        return std::nullopt;
    const auto& [base, number, width] = *name;
    PartSiblings siblings;
    // A list that cannot be read or does not parse is left to the join to report.
    std::optional<SetChecks> checks;
    try {
        checks = FindSetChecks(base);
    } catch (const CFileException&) {
    }
    if (checks && checks->badLine != 0)
        checks.reset();
    // The whole file a checksum file names, or the parts' name without the
    // number; a join under a name where anything is, a dangling link
    // included, would write over it or through it. A name from a list that
    // starts with a point (.bash_login, .profile) would be read by other
    // programs in the folder: such a name the person may type, but it is
    // not offered.
    const bool fromList = checks && checks->whole;
    const std::string& destination = fromList ? checks->whole->path : base;
    if (FreeForNewFile(destination) && !(fromList && PathFindFileName(destination).starts_with('.')))
        siblings.destination = destination;
    // A checksum file with a line for the whole file says which parts the
    // set has, unless it was written before one of them that is there. One
    // without (an .sfv, a list cut short) may leave parts out, and one older
    // than a part was not made of it: the parts are then found by their
    // names, and the join checks what the list covers.
    if (checks && checks->whole && !checks->parts.empty()) {
        bool older = false;
        std::vector<std::string> missing;
        for (const ListedFile& part : checks->parts) {
            const PathEntry entry = EntryAt(part.path);
            if (entry.kind != PathEntry::File)
                missing.push_back(part.path);
            else
                older = older || entry.modified > checks->listModified;
        }
        if (!older) {
            siblings.checksumList = checks->listPath;
            for (const ListedFile& part : checks->parts)
                siblings.parts.push_back(part.path);
            siblings.missing = std::move(missing);
            return siblings;
        }
    }
    // Only what one split can have written: every part the size of the first
    // but the last, which is no larger. Parts left from an earlier split into
    // other sizes break that, and are not taken.
    std::optional<std::uint64_t> first;
    std::optional<std::uint64_t> previous;
    for (std::uint32_t k = 1; k <= MaxPartNumber(width) && previous == first; ++k) {
        const std::optional<std::uint64_t> size = PartSize(PartPath(base, k, width));
        if (!size || (first && *size > *first))
            break;
        if (!first)
            first = size;
        previous = size;
        siblings.parts.push_back(PartPath(base, k, width));
    }
    if (siblings.parts.size() < number)
        return std::nullopt;
    return siblings;
}
