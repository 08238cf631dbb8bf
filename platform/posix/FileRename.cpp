// A finished file given its final name in one step, durably; an unfinished one taken away.
#include "platform/File.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

void RenameOver(const std::string& from, const std::string& to)
{
    if (std::rename(from.c_str(), to.c_str()) != 0)
        throw CFileException(CFileException::writeError, to, errno);
    // The new name is durable once the folder that holds it is. A folder that
    // may be written but not listed cannot be opened for that: its names are
    // left to the file system's own journal, as for every file written there.
    const std::size_t separator = to.rfind('/');
    const std::string folder = separator == std::string::npos ? "." : separator == 0 ? "/" : to.substr(0, separator);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == EACCES)
            return;
        throw CFileException(CFileException::writeError, to, errno);
    }
    const int error = ::fsync(fd) != 0 && errno != EINVAL ? errno : 0;
    ::close(fd);
    if (error != 0)
        throw CFileException(CFileException::writeError, to, error);
}

bool RemoveFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}
