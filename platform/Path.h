// How the system writes paths: '/' between folders on POSIX; '\' on Windows,
// which takes '/' as well but never writes it.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#ifdef _WIN32
constexpr char PATH_SEPARATOR = '\\';
constexpr std::string_view PATH_SEPARATORS = "\\/";
#else
constexpr char PATH_SEPARATOR = '/';
constexpr std::string_view PATH_SEPARATORS = "/";
#endif

// The path as the system's own windows write it, whether it was chosen,
// dropped or typed: on Windows every '/' becomes '\'.
inline std::string ShownPath(std::string path)
{
    for (const char separator : PATH_SEPARATORS)
        std::replace(path.begin(), path.end(), separator, PATH_SEPARATOR);
    return path;
}

// True when the path names a folder that exists (a link to one included).
bool IsFolder(const std::string& path);
