#pragma once

#include <map>
#include <string_view>

// Number to text, built from res/catalogue.txt.
const std::map<int, std::string_view>& CatalogueEntries();
