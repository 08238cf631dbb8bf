// Opening a file: the exclusive lock every open takes, the refusal of what is
// not a regular file, and the identity that tells two names of one file apart;
// closing it, where bytes not yet flushed can still be reported lost.
#include "platform/File.h"

#include "platform/FileFaults.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

// File systems whose inode numbers may repeat across files: FUSE (each one
// numbers as it likes), CIFS and SMB shares that span volumes, 9p.
bool NumbersRepeat(int fd)
{
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    constexpr unsigned long kRepeating[] = {0x65735546 /* FUSE */, 0xFF534D42 /* CIFS */, 0xFE534D42 /* SMB2 */,
                                            0x517B /* SMB */, 0x01021997 /* 9p */};
    return std::find(std::begin(kRepeating), std::end(kRepeating), static_cast<unsigned long>(fs.f_type))
        != std::end(kRepeating);
}

// The path the system resolves the open file to; empty when it cannot say.
std::string FinalPath(int fd)
{
    char path[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), path, sizeof path);
    return length > 0 && static_cast<std::size_t>(length) < sizeof path ? std::string(path, length) : std::string();
}

// The device and the inode; where the number tells nothing (a file system
// known to repeat them), the final path of the open file as well.
FileIdentity IdentityOf(int fd, const struct stat& st)
{
    FileIdentity identity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), {}};
    if (FileNumbersHidden())
        identity.inode = 0;
    if (identity.inode == 0 || NumbersRepeat(fd))
        identity.finalPath = FinalPath(fd);
    return identity;
}

// The strongest lock the file system gives: exclusive, or shared where it
// emulates flock with byte-range locks (NFS) and so refuses an exclusive lock
// on a file open only for reading, or none where it has no locks at all.
int Lock(int fd, bool writing)
{
    int error = TakeFileFault(FileCall::Lock);
    if (error == 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        error = errno;
    if (error == EBADF && !writing)
        error = ::flock(fd, LOCK_SH | LOCK_NB) != 0 ? errno : 0;
    if (error == ENOLCK || error == EOPNOTSUPP)
        return 0;
    return error;
}

} // namespace

std::string SystemErrorText(int error)
{
    return std::strerror(error);
}

CFile::~CFile()
{
    Abort();
}

bool CFile::Open(const std::string& path, unsigned flags, CFileException* pError)
{
    if (m_fd >= 0)
        return false;
    const auto refuse = [&](auto reason) {
        if (pError)
            *pError = CFileException(CFileException::openError, path, reason);
        return false;
    };
    const auto refuseInUse = [&] {
        if (pError)
            *pError = CFileException::InUse(path);
        return false;
    };
    const bool writing = (flags & modeWrite) != 0;
    const int oflags = writing ? O_WRONLY | ((flags & modeCreate) ? O_CREAT : 0) : O_RDONLY;
    // Never O_TRUNC here: emptying waits until the lock is ours. O_NONBLOCK:
    // a FIFO without a peer would otherwise hold the open forever.
    const int fault = TakeFileFault(FileCall::Open);
    const int fd = fault != 0 ? -1 : ::open(path.c_str(), oflags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        const int error = fault != 0 ? fault : errno;
        // A file under another client's lease (an NFS delegation, a Samba
        // oplock) refuses a non-blocking open until that client lets go.
        if (error == EWOULDBLOCK)
            return refuseInUse();
        // A FIFO without a reader refuses a writer with ENXIO: say what it is.
        struct stat st {};
        if (error == ENXIO && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            return refuse(kNotRegularFile);
        return refuse(error);
    }

    const auto fail = [&](auto reason) {
        ::close(fd);
        return refuse(reason);
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail(errno);
    if (S_ISDIR(st.st_mode))
        return fail(EISDIR);
    if (!S_ISREG(st.st_mode))
        return fail(kNotRegularFile);
    if (const int error = Lock(fd, writing)) {
        if (error != EWOULDBLOCK)
            return fail(error);
        ::close(fd);
        return refuseInUse();
    }
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        return fail(errno);
    // Every file of the program is read from start to end.
    if (!writing)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    const bool empty = writing && (flags & modeCreate) && !(flags & modeNoTruncate);
    if (empty && ::ftruncate(fd, 0) != 0)
        return fail(errno);
    m_fd = fd;
    m_unflushed = false;
    m_directPossible = true;
    m_writeBehind = writing;
    m_sentTo = 0;
    m_readsChunks = true;
    m_chunk.length = 0;
    m_path = path;
    return true;
}

bool CFile::Duplicate(CFile& copy) const
{
    const int fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return false;
    copy.m_fd = fd;
    copy.m_copyInKernel = m_copyInKernel;
    copy.m_directPossible = m_directPossible;
    copy.m_streamsUncached = m_streamsUncached;
    copy.m_writeBehind = false;
    copy.m_unflushed = false;
    copy.m_path = m_path;
    return true;
}

std::uint64_t CFile::GetLength() const
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        throw CFileException(CFileException::readError, m_path, errno);
    return static_cast<std::uint64_t>(st.st_size);
}

std::uint64_t CFile::GetPosition() const
{
    const off_t at = ::lseek(m_fd, 0, SEEK_CUR);
    if (at < 0)
        throw CFileException(CFileException::readError, m_path, errno);
    return static_cast<std::uint64_t>(at);
}

std::uint64_t CFile::Seek(std::int64_t offset, SeekPosition from)
{
    static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    const off_t at = ::lseek(m_fd, static_cast<off_t>(offset), kWhence[from]);
    if (at < 0)
        throw CFileException(CFileException::readError, m_path, errno);
    return static_cast<std::uint64_t>(at);
}

FileIdentity CFile::GetIdentity() const
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        throw CFileException(CFileException::readError, m_path, errno);
    return IdentityOf(m_fd, st);
}

void CFile::Close()
{
    if (m_fd < 0)
        return;
    EndStream();
    const int fd = m_fd;
    m_fd = -1;
    const int fault = TakeFileFault(FileCall::Close);
    const int error = ::close(fd) != 0 ? errno : fault;
    // Unflushed bytes can be reported lost only here; flushed ones are safe.
    if (error != 0 && error != EINTR && m_unflushed)
        throw CFileException(CFileException::writeError, m_path, error);
}

void CFile::Abort()
{
    if (m_fd < 0)
        return;
    EndStream();
    ::close(m_fd);
    m_fd = -1;
}

bool GetFileIdentity(const std::string& path, FileIdentity& identity)
{
    // Opened for nothing but asking: no lock is kept out, no FIFO waits.
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    if (known)
        identity = IdentityOf(fd, st);
    ::close(fd);
    return known;
}
