// How the system separates the folders of a path: '/' on POSIX; '\' on
// Windows, which takes '/' as well.
#pragma once

#include <string_view>

#ifdef _WIN32
constexpr char PATH_SEPARATOR = '\\';
constexpr std::string_view PATH_SEPARATORS = "\\/";
#else
constexpr char PATH_SEPARATOR = '/';
constexpr std::string_view PATH_SEPARATORS = "/";
#endif
