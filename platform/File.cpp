/*
 * Reads and writes files through a POSIX descriptor held under an exclusive lock. Open takes the
 * descriptor and the lock together, Read and Write loop until the count is met, and Close or the
 * destructor gives both up. Open reports failure by returning false, the others by throwing
 * CFileException. TakeFileFault can make the open, read, write and close calls fail with a given
 * error.
 */
#include "platform/File.h"

#include "platform/FileFaults.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

CFileException::CFileException(Cause cause, std::string path, int error)
    : m_cause(cause), m_path(std::move(path)), m_error(error)
{
    // Built from m_path, since path has been moved from by now.
    m_what = (cause == readError ? "read " : "write ") + m_path + ": " + GetReason();
}

std::string CFileException::GetReason() const
{
    return std::strerror(m_error);
}

// A close error is lost here; a writer that must know of it calls Close first.
CFile::~CFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CFile::Open(const std::string& path, unsigned flags)
{
    if (m_fd >= 0)
        return false;
    const bool writing = (flags & modeWrite) != 0;
    const int oflags = writing ? O_WRONLY | ((flags & modeCreate) ? O_CREAT : 0) : O_RDONLY;
    if (TakeFileFault(FileCall::Open) != 0)
        return false;
    // Never O_TRUNC here: emptying waits until the lock is ours.
    const int fd = ::open(path.c_str(), oflags | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        return false;

    const bool empty = writing && (flags & modeCreate) && !(flags & modeNoTruncate);
    struct stat st {};
    // The order matters: the file is emptied only once the lock is held, so a file another holder
    // has locked keeps its contents. LOCK_NB fails at once instead of waiting. Directories are
    // refused because a read-only open accepts them, and only regular files are truncated.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0
        || (empty && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_writing = writing;
    m_path = path;
    return true;
}

// Returns less than count only at the end of the file: 100 bytes may come as 60 and then 40.
std::size_t CFile::Read(void* buffer, std::size_t count)
{
    if (const int fault = TakeFileFault(FileCall::Read))
        throw CFileException(CFileException::readError, m_path, fault);
    auto* at = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(m_fd, at + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw CFileException(CFileException::readError, m_path, errno);
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void CFile::Write(const void* buffer, std::size_t count)
{
    if (const int fault = TakeFileFault(FileCall::Write))
        throw CFileException(CFileException::writeError, m_path, fault);
    const auto* at = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(m_fd, at + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw CFileException(CFileException::writeError, m_path, errno);
        }
        // Without this a write that takes nothing would repeat forever; it is reported as a full
        // disk.
        if (n == 0)
            throw CFileException(CFileException::writeError, m_path, ENOSPC);
        done += static_cast<std::size_t>(n);
    }
}

std::uint64_t CFile::GetLength() const
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        throw CFileException(CFileException::readError, m_path, errno);
    return static_cast<std::uint64_t>(st.st_size);
}

void CFile::Close()
{
    if (m_fd < 0)
        return;
    const int fd = m_fd;
    // Cleared before closing, so that after a throw neither the destructor nor a second Close
    // touches the descriptor number again.
    m_fd = -1;
    const int fault = TakeFileFault(FileCall::Close);
    const int error = ::close(fd) != 0 ? errno : fault;
    // A file that was written can report a lost write only here.
    if (error != 0 && error != EINTR && m_writing)
        throw CFileException(CFileException::writeError, m_path, error);
}
