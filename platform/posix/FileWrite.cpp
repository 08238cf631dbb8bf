// Writing and flushing: bytes are sent on to the disk while they are written,
// and a written file, with the folder that names it, is on stable storage
// before the operation reports it done.
#include "platform/File.h"

#include "platform/FileFaults.h"

#include <cerrno>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ParentOf(const std::string& path)
{
    const auto separator = path.rfind('/');
    if (separator == std::string::npos)
        return ".";
    return separator == 0 ? "/" : path.substr(0, separator);
}

// A new file's name is durable only once its folder is. A folder that may
// be written but not listed (a drop box) cannot be opened to be flushed:
// its names are then left to the file system's own journal.
int FlushFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES ? 0 : errno;
    const int error = ::fsync(fd) != 0 && errno != EINVAL ? errno : 0;
    ::close(fd);
    return error;
}

// Written pages, once on the disk, would stay cached at the expense of what
// the person had cached before: a file the program writes is not read again.
void ForgetFlushed(int fd)
{
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
}

// A long flush waits for this many bytes at a time, so that a request to
// stop is heard within one step; a long write sends them on in such steps.
constexpr off_t kFlushStep = off_t{8} << 20;

// Whether the kernel flushes ranges of a file, asked once, of the first file
// flushed, by a call that writes nothing and waits for nothing: a range flush
// with no flags, which a kernel that has the call always takes on a regular
// file. Without it (a kernel built so, a sandbox that refuses the call) each
// file is flushed whole by fdatasync. With it, every error of a range's
// wait is one the disk or the file system gave a write, whatever its number:
// a FUSE file system passes on its own, ENOSYS and EOPNOTSUPP included, and
// the wait that returned it marked it seen, so fdatasync would not report it
// again.
bool FlushesRanges(int fd)
{
    static const bool flushes = ::sync_file_range(fd, 0, 0, 0) == 0;
    return flushes && !RangedFlushHidden();
}

// Starts the range on its way to the disk and waits until it is there;
// 0 or the error.
int WaitForRange(int fd, off_t at, off_t count)
{
    if (const int fault = TakeFileFault(FileCall::FlushRange))
        return fault;
    const int flags = SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
    return ::sync_file_range(fd, at, count, flags) != 0 ? errno : 0;
}

// Puts fd's data on stable storage and returns 0 or the error. With stop, in
// steps, each asked for first: stopped, and nothing more done, when it says so.
int DataSync(int fd, const StopRequest& stop, bool& stopped)
{
    stopped = false;
    if (const int fault = TakeFileFault(FileCall::Flush))
        return fault;
    if (stop) {
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            return errno;
        off_t at = 0;
        do {
            if (stop()) {
                stopped = true;
                return 0;
            }
            // A kernel that cannot flush a range flushes it all below, in one step.
            if (!FlushesRanges(fd))
                break;
            // The next step goes to the disk while this one is waited for.
            if (at + kFlushStep < st.st_size)
                ::sync_file_range(fd, at + kFlushStep, kFlushStep, SYNC_FILE_RANGE_WRITE);
            if (const int error = WaitForRange(fd, at, kFlushStep))
                return error;
            at += kFlushStep;
        } while (at < st.st_size);
    }
    if (::fdatasync(fd) != 0)
        return errno;
    ForgetFlushed(fd);
    return 0;
}

} // namespace

void CFile::WriteFully(const void* buffer, std::size_t count)
{
    m_unflushed = true;
    const auto* at = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(m_fd, at + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw CFileException(CFileException::writeError, m_path, errno);
        }
        if (n == 0)
            throw CFileException(CFileException::writeError, m_path, ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    WriteBehind();
}

// Left in the page cache until the final flush, a long write's bytes wait
// there unwritten while the disk idles, and push out what the person had
// cached; on this project's virtual machine, filling gigabytes of the cache
// also cost more than the disk did. So each full step is sent to the disk as
// soon as it is written, and the one before it, waited for, leaves the
// cache: the disk works from the start, and no more than two steps stay
// cached. 2 GiB copied to a new file took 1.4 s from a cached source and
// 2.9 s from the disk, against 6.4 s and 9.6 s without. The wait is for one
// step's writing, between two blocks.
void CFile::WriteBehind()
{
    if (!m_writeBehind)
        return;
    // A kernel without ranges to flush leaves it all to the final flush.
    if (!FlushesRanges(m_fd)) {
        m_writeBehind = false;
        return;
    }
    const off_t end = ::lseek(m_fd, 0, SEEK_CUR);
    auto sent = static_cast<off_t>(m_sentTo);
    while (end >= 0 && end - sent >= kFlushStep) {
        int error = ::sync_file_range(m_fd, sent, kFlushStep, SYNC_FILE_RANGE_WRITE) != 0 ? errno : 0;
        if (error == 0 && sent >= kFlushStep) {
            error = WaitForRange(m_fd, sent - kFlushStep, kFlushStep);
            if (error == 0)
                ::posix_fadvise(m_fd, sent - kFlushStep, kFlushStep, POSIX_FADV_DONTNEED);
        }
        // A write's error, reported here only.
        if (error != 0)
            throw CFileException(CFileException::writeError, m_path, error);
        sent += kFlushStep;
        m_sentTo = static_cast<std::uint64_t>(sent);
    }
}

std::size_t CFile::CopyTo(CFile& target, void* buffer, std::size_t count)
{
    if (const int fault = TakeFileFault(FileCall::Read))
        throw CFileException(CFileException::readError, m_path, fault);
    if (const int fault = TakeFileFault(FileCall::Write))
        throw CFileException(CFileException::writeError, target.m_path, fault);
    target.m_unflushed = true;
    std::size_t done = 0;
    // The kernel copies page by page, with no pass through this process,
    // through the page cache: where the bytes are cached, and where a file
    // that streams what is not cached reads them so. Others are read by the
    // plain copy, which leaves the cache as it found it.
    const ReadRoute route = RouteRead(buffer, count);
    const bool cached = route == ReadRoute::Cached || route == ReadRoute::Streamed;
    while (cached && m_copyInKernel && done < count) {
        const ssize_t n = ::copy_file_range(m_fd, nullptr, target.m_fd, nullptr, count - done, 0);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Files that cannot be copied so (another file system, a kernel
        // without it) never will be. Any other error, and an end of file
        // that some file systems report falsely, are left to the plain copy
        // to confirm or to name with the file it belongs to.
        if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
            m_copyInKernel = false;
        break;
    }
    if (route == ReadRoute::Streamed && done > 0)
        ForgetStreamed();
    const std::size_t n = ReadFully(buffer, count - done);
    target.WriteFully(buffer, n);
    return done + n;
}

void CFile::SetLength(std::uint64_t length)
{
    m_unflushed = true;
    if (::ftruncate(m_fd, static_cast<off_t>(length)) != 0)
        throw CFileException(CFileException::writeError, m_path, errno);
}

bool CFile::Flush(const StopRequest& stop)
{
    bool stopped = false;
    int error = DataSync(m_fd, stop, stopped);
    if (stopped)
        return false;
    if (error == 0)
        error = FlushFolder(ParentOf(m_path));
    if (error != 0)
        throw CFileException(CFileException::writeError, m_path, error);
    m_unflushed = false;
    return true;
}

// FlushFiles starts the flush of every closed file at once: starting each
// here, as it is closed, cost more for thousands of small files.
void CFile::StartFlush() {}

bool FlushFiles(const std::vector<std::string>& paths, const StopRequest& stop)
{
    // Every file's first step is sent to the disk before any is waited for:
    // the first wait then commits the journal that records them all, and
    // those that follow find little left to wait for. Thousands of small
    // files take about what one flush of the whole file system takes,
    // without waiting for what other programs wrote to it. What fails here
    // fails again, and is reported, below.
    for (const std::string& path : paths) {
        if (stop && stop())
            return false;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd >= 0) {
            ::sync_file_range(fd, 0, kFlushStep, SYNC_FILE_RANGE_WRITE);
            ::close(fd);
        }
    }
    std::set<std::string> folders;
    for (const std::string& path : paths) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            throw CFileException(CFileException::writeError, path, errno);
        bool stopped = false;
        const int error = DataSync(fd, stop, stopped);
        ::close(fd);
        if (stopped)
            return false;
        if (error != 0)
            throw CFileException(CFileException::writeError, path, error);
        folders.insert(ParentOf(path));
    }
    for (const std::string& folder : folders) {
        if (const int error = FlushFolder(folder))
            throw CFileException(CFileException::writeError, folder, error);
    }
    return true;
}
