#include "platform/Path.h"

#include <sys/stat.h>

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
    const std::int64_t modified = std::int64_t{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec;
    if (S_ISREG(status.st_mode))
        return {PathEntry::File, static_cast<std::uint64_t>(status.st_size), modified};
    return {S_ISDIR(status.st_mode) ? PathEntry::Folder : PathEntry::Other, 0, modified};
}

bool AnythingAt(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 || (errno != ENOENT && errno != ENOTDIR);
}
