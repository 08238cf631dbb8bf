// The parts a split wrote, found from any one of them.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct PartSiblings {
    // name.0001, name.0002, ... up to the first number missing, or the first
    // part one split cannot have written beside those before it.
    std::vector<std::string> parts;
    // name, when nothing at all is there under that name; empty otherwise.
    std::string destination;
};

// When path ends in a part number (a point and four digits, 0001 to 9999),
// the parts of the same name beside it, and the name they join into. None
// when the name has no part number, or when a number below its own is
// missing: then it is no part of an unbroken run from .0001.
std::optional<PartSiblings> FindPartSiblings(const std::string& path);
