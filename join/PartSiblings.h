// The parts a split wrote, found from any one of them.
#pragma once

#include "core/PartNames.h"

#include <optional>
#include <string>
#include <vector>

struct PartSiblings {
    // name.0001, name.0002, ... (or name.001, name.002, ...) up to the first number missing, or the first
    // part one split cannot have written beside those before it.
    std::vector<std::string> parts;
    // name, when nothing at all is there under that name; empty otherwise.
    // From a checksum file, the whole file it names, unless its name starts
    // with a point.
    std::string destination;
    // The checksum file the parts come from; empty for parts found by their names.
    std::string checksumList;
    // The parts it names that are not there.
    std::vector<std::string> missing;
};

// When path ends in a part number (a point and four digits, 0001 to 9999, or
// three, 001 to 999), the parts of the same name and width beside it, and the
// name they join into. None when the name has no part number, or when a number
// below its own is missing: then it is no part of an unbroken run from the first.
// When a checksum file of the set lies beside it that names parts and the
// whole file, and is no older than those parts, exactly those, in its order,
// there or not.
std::optional<PartSiblings> FindPartSiblings(const std::string& path);
