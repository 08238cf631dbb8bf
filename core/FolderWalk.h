// What a checksum of several paths covers: every regular file below them, as
// `find DIR -type f` lists a folder, in one stable order, named as a list in
// one folder names them. Links and what is not a regular file are never
// followed or read; the walk holds nothing but the names and sizes.
#pragma once

#include "platform/File.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A file a list names: its name relative to the list's folder, '/' between
// folders on every system ("../" where the file is not under it), and its
// size when counted.
struct WalkedFile {
    std::string name;
    std::uint64_t size = 0;
};

struct FolderWalk {
    // The list's folder, as the system takes paths.
    std::string base;
    // Sorted by name byte by byte, each file once.
    std::vector<WalkedFile> files;
    std::uint64_t totalBytes = 0;
    // Links and what is not a regular file: never followed or read.
    std::uint64_t skipped = 0;
    // Folders that could not be listed, and files given by name that could
    // not be looked at: the path and the system's reason. The walk goes on
    // past them.
    std::vector<CFileException> unreadable;
};

// The name a list in the folder base gives the file at path: relative to
// base, '/' between folders, "." and ".." resolved ("../" where the file is
// not under base), empty for base itself.
std::string ListedName(const std::string& path, const std::string& base);

// The path of a walked file, as the system takes it.
std::string WalkedPath(const FolderWalk& walk, const WalkedFile& file);

// The folder that holds every path given (for a single folder: that folder
// itself), absolute, as the system writes paths.
std::string CommonFolder(const std::vector<std::string>& paths);

// Walks each path: a regular file is taken, a folder with everything below
// it; the paths in `excluded` (the list being written, under its final and
// its temporary name) are never taken. `counted` is called now and then (at
// most every 100 ms or so, and at the end) with the number of files found so
// far; when it returns false the walk stops and WalkPaths returns false.
bool WalkPaths(const std::vector<std::string>& paths, const std::string& base,
               const std::vector<std::string>& excluded, FolderWalk& walk,
               const std::function<bool(std::uint64_t files)>& counted = {});
