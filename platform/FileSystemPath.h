// A path as the program writes it (UTF-8 on Windows, the bytes as they are on
// POSIX), as the standard library's file system calls take it.
#pragma once

#include <filesystem>
#include <string>

inline std::filesystem::path FileSystemPath(const std::string& path)
{
#ifdef _WIN32
    // A narrow string would be read in the system's code page, which cannot
    // name every file.
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
#else
    return path;
#endif
}
