// Whether what an operation is about to write fits where it goes: asked of
// the file system before the first byte is written, so that a full disk or
// a FAT stick does not stop the operation half-way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The files an operation is about to write into one folder: count files of
// length bytes each, but the last, which has lastLength.
struct PlannedWrite {
    std::string folder;
    std::uint64_t count = 0;
    std::uint64_t length = 0;
    std::uint64_t lastLength = 0;
    // Files already there that the operation empties first: the room they
    // take comes back before it is needed.
    std::vector<std::string> overwritten;
};

// The room a file of length bytes takes where room is given in units of unit bytes.
constexpr std::uint64_t RoomFor(std::uint64_t length, std::uint64_t unit)
{
    return (length / unit + (length % unit != 0 ? 1 : 0)) * unit;
}

// Where the folder's file system cannot hold the largest of the files at all
// (FAT and a file of 4 GiB), says so and returns false. Where the files need
// more room than it has free, says how much each and asks whether to go on
// anyway (a file system that compresses or deduplicates can hold more than
// it says is free); false unless the answer is OK. True as well where the
// system cannot tell: the writes then find out.
bool CheckRoom(const PlannedWrite& write);

// The folder a file is written into, as the path names it: "." for a bare name.
std::string FolderOfFile(const std::string& path);
