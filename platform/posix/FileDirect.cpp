// The read itself: straight from the disk, past the page cache, where the
// file system takes it, else through the cache; and the descriptor's flag
// that decides which.
#include "platform/File.h"

#include "platform/FileFaults.h"
#include "platform/posix/DirectRead.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// How much a direct read asks for: all that is wanted, but where a test has
// the file system answer short.
std::size_t DirectReadLength(std::size_t wanted)
{
    const std::size_t limit = DirectReadLimit();
    return limit != 0 ? std::min(wanted, limit) : wanted;
}

} // namespace

// A read may bring fewer bytes than asked for short of the end (FUSE in
// direct I/O mode, a network file system, a signal): only one that brings
// none is at the end.
std::size_t CFile::ReadUntil(char* buffer, std::size_t count, std::int64_t offset, bool direct)
{
    std::size_t done = 0;
    while (done < count) {
        const int fault = direct ? TakeFileFault(FileCall::DirectRead) : 0;
        const std::size_t wanted = direct ? DirectReadLength(count - done) : count - done;
        const ssize_t n = fault != 0  ? (errno = fault, -1)
                          : offset < 0 ? ::read(m_fd, buffer + done, wanted)
                                       : ::pread(m_fd, buffer + done, wanted, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // A file system that takes the flag but refuses the read itself
            // has every read of this file go through the page cache; any
            // other error is the disk's.
            if (direct && errno == EINVAL) {
                m_directPossible = false;
                direct = false;
                SetReadsDirect(false);
                continue;
            }
            throw CFileException(CFileException::readError, m_path, errno);
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
        // Short off the disk's block boundary (at the end of the file, or
        // as a file system answered): what follows is no longer aligned.
        if (direct && !IsAligned(done)) {
            direct = false;
            SetReadsDirect(false);
        }
    }
    return done;
}

// The flag belongs to the open file, which a duplicate shares: it is asked
// for each time, never remembered.
bool CFile::SetReadsDirect(bool direct)
{
    const int flags = ::fcntl(m_fd, F_GETFL);
    if (flags >= 0 && ((flags & O_DIRECT) != 0) == direct)
        return true;
    if (flags < 0 || ::fcntl(m_fd, F_SETFL, direct ? flags | O_DIRECT : flags & ~O_DIRECT) != 0) {
        if (direct)
            m_directPossible = false;
        return false;
    }
    return true;
}
