#include "platform/Path.h"

#include "platform/FileFaults.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

namespace {

FolderItem::Kind KindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return FolderItem::File;
    if (S_ISDIR(mode))
        return FolderItem::Folder;
    return S_ISLNK(mode) ? FolderItem::Link : FolderItem::Other;
}

} // namespace

std::vector<FolderItem> ListFolder(const std::string& folder)
{
    const auto refuse = [&](int error) { return CFileException(CFileException::openError, folder, error); };
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        throw refuse(errno);
    DIR* const listing = ::fdopendir(fd);
    if (listing == nullptr) {
        const int error = errno;
        ::close(fd);
        throw refuse(error);
    }
    std::vector<FolderItem> items;
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* const entry = ::readdir(listing);
        if (entry == nullptr) {
            error = errno;
            break;
        }
        const char* const name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        FolderItem item{name};
        switch (entry->d_type) {
        case DT_DIR:
            item.kind = FolderItem::Folder;
            break;
        case DT_LNK:
            item.kind = FolderItem::Link;
            break;
        case DT_REG:
        case DT_UNKNOWN: {
            // The size is needed for regular files anyway; where the folder
            // does not say what the name is, the same look tells.
            struct stat status {};
            if (::fstatat(fd, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
                // Gone since the listing: there is nothing to take.
                if (errno == ENOENT)
                    continue;
                item.kind = entry->d_type == DT_REG ? FolderItem::File : FolderItem::Other;
                break;
            }
            item.kind = KindOf(status.st_mode);
            if (item.kind == FolderItem::File)
                item.size = static_cast<std::uint64_t>(status.st_size);
            break;
        }
        default:
            item.kind = FolderItem::Other;
            break;
        }
        items.push_back(std::move(item));
    }
    ::closedir(listing);
    if (error != 0)
        throw refuse(error);
    return items;
}

FolderItem ItemAt(const std::string& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        throw CFileException(CFileException::openError, path, errno);
    const std::size_t end = path.find_last_not_of('/');
    const std::size_t cut = path.find_last_of('/', end);
    FolderItem item{cut == std::string::npos ? path.substr(0, end + 1) : path.substr(cut + 1, end - cut),
                    KindOf(status.st_mode)};
    if (item.kind == FolderItem::File)
        item.size = static_cast<std::uint64_t>(status.st_size);
    return item;
}
