// How the system writes paths: '/' between folders on POSIX; '\' on Windows,
// which takes '/' as well but never writes it.
#pragma once

#include "platform/File.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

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

// What a path leads to, links followed, asked through the same calls as the
// file layer makes (on Windows wide and long-path safe): nothing there (or
// nothing that can be looked at), a regular file with its size, a folder, or
// anything else.
struct PathEntry {
    enum Kind { Missing, File, Folder, Other } kind = Missing;
    std::uint64_t size = 0;
    // When its content last changed, in the system's own units: only for
    // telling which of two files was written later.
    std::int64_t modified = 0;
};
PathEntry EntryAt(const std::string& path);

// Whether anything at all is at the name itself, a link of any kind included,
// dangling or not, as the entry's own attributes say; a name that cannot be
// looked at counts as taken.
bool AnythingAt(const std::string& path);
// Whether a new file may be made at the name without writing over or through
// anything: nothing is there, as AnythingAt sees it. Under Wine, which hides a
// Unix link whose target is gone from every look at it, that is asked by
// making a file there that is gone again as it is closed: only for a name the
// program offers to write.
bool FreeForNewFile(const std::string& path);

// What the file system that holds a folder can still take: the bytes this
// user may write there, the unit each file takes room in, and the largest
// file it can hold at all, with its type's name where that is less than any
// disk (FAT).
struct VolumeRoom {
    std::uint64_t freeBytes = 0;
    std::uint64_t allocationUnit = 1;
    std::uint64_t largestFile = std::numeric_limits<std::uint64_t>::max();
    std::string fileSystem;
};
// False when the system cannot tell.
bool RoomAt(const std::string& folder, VolumeRoom& room);

// One name in a folder, as the folder's own entry says, links not followed.
struct FolderItem {
    // The name alone, as the system gives it (any bytes on Linux; UTF-8 on Windows).
    std::string name;
    // Link: a symbolic link or (Windows) a reparse point; Other: FIFO, device, socket.
    enum Kind { File, Folder, Link, Other } kind = Other;
    // For File.
    std::uint64_t size = 0;
};
// Every name in the folder but "." and "..", in no particular order; throws
// CFileException (openError, the folder's path, the system's reason) when it
// cannot be listed. A folder that is itself a link is not listed through.
std::vector<FolderItem> ListFolder(const std::string& folder);
// The entry at path itself, as its own folder's listing would give it (the
// name being the path's last part): a link is a Link, whatever it leads to.
// Throws as ListFolder does when nothing can be looked at there.
FolderItem ItemAt(const std::string& path);
