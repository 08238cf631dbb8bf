/*
 * Answers questions about paths and volumes from the system's stat calls, turning a failed call
 * into a plain result instead of an error code.
 */
#include "platform/Path.h"

#include "platform/FileFaults.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

#include <cerrno>

bool IsFolder(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

PathEntry EntryAt(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return {};
    // Nanoseconds since the epoch, widened to 64 bits before multiplying: 2 s and 5 ns give
    // 2000000005.
    const std::int64_t modified = std::int64_t{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec;
    if (S_ISREG(status.st_mode))
        return {PathEntry::File, static_cast<std::uint64_t>(status.st_size), modified};
    return {S_ISDIR(status.st_mode) ? PathEntry::Folder : PathEntry::Other, 0, modified};
}

// Does not follow links, so a dangling link counts as something. Errors other than a missing path,
// such as a denied folder, count too: a name is free only when that is certain.
bool AnythingAt(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

bool FreeForNewFile(const std::string& path)
{
    return !AnythingAt(path);
}

bool RoomAt(const std::string& folder, VolumeRoom& room)
{
    struct statvfs space {};
    struct statfs kind {};
    if (::statvfs(folder.c_str(), &space) != 0 || ::statfs(folder.c_str(), &kind) != 0)
        return false;
    // Blocks open to ordinary users times the fragment size: 1000 of 4096 bytes give 4096000.
    room.freeBytes = LimitedFreeSpace(std::uint64_t{space.f_bavail} * space.f_frsize);
    room.allocationUnit = std::max<std::uint64_t>(space.f_frsize, 1);
    // vfat and msdos: a file's length is a 32-bit field of its entry.
    constexpr decltype(kind.f_type) kFatMagic = 0x4d44;
    if (kind.f_type == kFatMagic || FatPretended()) {
        room.largestFile = 0xFFFFFFFF;
        room.fileSystem = "FAT";
    }
    return true;
}
