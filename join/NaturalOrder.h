#pragma once

#include <string>

// Orders names as a person reads them: runs of digits compare by their value,
// so "part.2" comes before "part.10".
bool NaturalLess(const std::string& a, const std::string& b);
