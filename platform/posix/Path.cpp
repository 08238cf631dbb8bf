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
    if (S_ISREG(status.st_mode))
        return {PathEntry::File, static_cast<std::uint64_t>(status.st_size)};
    return {S_ISDIR(status.st_mode) ? PathEntry::Folder : PathEntry::Other};
}

bool AnythingAt(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

bool FreeForNewFile(const std::string& path)
{
    return !AnythingAt(path);
}
