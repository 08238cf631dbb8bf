#include "platform/File.h"

#include "platform/FileFaults.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <iterator>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::string ParentOf(const std::string& path)
{
    const auto separator = path.rfind('/');
    if (separator == std::string::npos)
        return ".";
    return separator == 0 ? "/" : path.substr(0, separator);
}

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

// Whether sync_file_range failed because the kernel lacks it: the whole file
// is then left to fdatasync. Every file system takes it on a regular file, so
// any other error is one the disk or the file system gave a write, whatever
// its number (a FUSE file system passes on its own), and the wait that
// returned it marked it seen: fdatasync would not report it again.
bool CannotFlushRanges(int error)
{
    return error == ENOSYS;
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
            // The next step goes to the disk while this one is waited for.
            if (at + kFlushStep < st.st_size)
                ::sync_file_range(fd, at + kFlushStep, kFlushStep, SYNC_FILE_RANGE_WRITE);
            if (const int error = WaitForRange(fd, at, kFlushStep)) {
                // A kernel that cannot flush a range flushes it all below.
                if (!CannotFlushRanges(error))
                    return error;
                break;
            }
            at += kFlushStep;
        } while (at < st.st_size);
    }
    if (::fdatasync(fd) != 0)
        return errno;
    ForgetFlushed(fd);
    return 0;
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

// Direct reads need their buffer, length and file position on multiples of
// the device's block; every block size in use divides 4096.
constexpr std::size_t kDirectAlignment = 4096;
// The longest read that is checked against the page cache, in pages: the
// answer fits on the stack.
constexpr std::size_t kMaxCheckedPages = 256;

// Where none of it is cached, this much is read in one request and handed
// out block by block: two files compared a block of each in turn went from
// 663-746 MB/s in requests of 320 KiB to 980-990 in requests of 3.75 MiB,
// which a virtual disk serves in about the time of a short one. A whole
// number of the operations' 320 KiB blocks, so that a chunk ends where a
// block does.
constexpr std::size_t kChunkBytes = 12 * 327680;

// How much a direct read asks for: all that is wanted, but where a test has
// the file system answer short.
std::size_t DirectReadLength(std::size_t wanted)
{
    const std::size_t limit = DirectReadLimit();
    return limit != 0 ? std::min(wanted, limit) : wanted;
}

bool IsAligned(std::uint64_t value)
{
    return value % kDirectAlignment == 0;
}

std::size_t PageSize()
{
    static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return page;
}

// How many pages of the range are cached, as the kernel says in one call
// (cachestat, Linux 6.5 on): a tenth of a microsecond, where mapping the range
// to ask mincore costs 6 to 14, a tenth of the time a block takes to copy from
// the cache. -1 when it cannot say.
std::int64_t CachedPageCount(int fd, off_t start, std::size_t length)
{
#if defined(SYS_cachestat)
    constexpr long kCachestat = SYS_cachestat;
#elif defined(__x86_64__) || defined(__i386__) || defined(__aarch64__) || defined(__arm__) || defined(__riscv)
    constexpr long kCachestat = 451;
#else
    constexpr long kCachestat = -1;
#endif
    if (kCachestat < 0)
        return -1;
    struct {
        std::uint64_t offset;
        std::uint64_t length;
    } range{static_cast<std::uint64_t>(start), length};
    struct {
        std::uint64_t cached;
        std::uint64_t dirty;
        std::uint64_t writeback;
        std::uint64_t evicted;
        std::uint64_t recentlyEvicted;
    } stat{};
    if (::syscall(kCachestat, fd, &range, &stat, 0) != 0)
        return -1;
    return static_cast<std::int64_t>(stat.cached);
}

// Whether every page of the range is in the page cache, with cached[i] saying
// it of the range's i-th page when not; true when that cannot be known, so
// that the read goes through the cache as any other would.
bool AllPagesCached(int fd, off_t at, std::size_t count, unsigned char cached[kMaxCheckedPages])
{
    const std::size_t page = PageSize();
    const off_t start = at - static_cast<off_t>(static_cast<std::size_t>(at) % page);
    const std::size_t length = static_cast<std::size_t>(at - start) + count;
    const std::size_t pages = (length + page - 1) / page;
    if (pages > kMaxCheckedPages)
        return true;
    const std::int64_t counted = CachedPageCount(fd, start, length);
    if (counted == static_cast<std::int64_t>(pages))
        return true;
    if (counted == 0) {
        std::fill(cached, cached + pages, 0);
        return false;
    }
    // Mapping a file reads none of it; mincore then tells which pages are cached.
    void* const map = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, start);
    if (map == MAP_FAILED)
        return true;
    const bool known = ::mincore(map, length, cached) == 0;
    ::munmap(map, length);
    return !known || std::all_of(cached, cached + pages, [](unsigned char bits) { return (bits & 1) != 0; });
}

// Drops from the page cache the pages of the range that cached says were not
// there before it was read.
void ForgetPages(int fd, off_t at, std::size_t count, const unsigned char cached[kMaxCheckedPages])
{
    const auto page = static_cast<off_t>(PageSize());
    const off_t start = at - at % page;
    const auto pages = static_cast<std::size_t>((at + static_cast<off_t>(count) + page - 1 - start) / page);
    for (std::size_t i = 0; i < pages && i < kMaxCheckedPages;) {
        std::size_t end = i;
        while (end < pages && end < kMaxCheckedPages && (cached[end] & 1) == 0)
            ++end;
        if (end > i)
            ::posix_fadvise(fd, start + static_cast<off_t>(i) * page, static_cast<off_t>(end - i) * page,
                            POSIX_FADV_DONTNEED);
        i = end + 1;
    }
}

} // namespace

std::string SystemErrorText(int error)
{
    return std::strerror(error);
}

CFile::~CFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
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
    copy.m_writeBehind = false;
    copy.m_unflushed = false;
    copy.m_path = m_path;
    return true;
}

std::size_t CFile::ReadFully(void* buffer, std::size_t count)
{
    std::size_t done = 0;
    if (ReadFromChunk(buffer, count, done))
        return done;
    auto* at = static_cast<char*>(buffer);
    unsigned char cachedPages[kMaxCheckedPages];
    const ReadRoute route = RouteRead(buffer, count, cachedPages);
    if (route == ReadRoute::Direct && FillChunk() && ReadFromChunk(buffer, count, done))
        return done;
    // A file system that refused the chunk refuses every direct read of the file.
    bool direct = route == ReadRoute::Direct && m_directPossible;
    while (done < count) {
        const int fault = direct ? TakeFileFault(FileCall::DirectRead) : 0;
        const ssize_t n = fault != 0 ? (errno = fault, -1)
                                     : ::read(m_fd, at + done, direct ? DirectReadLength(count - done) : count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // A file system that takes the flag but refuses the read itself
            // has every read of this file go through the page cache.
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
    if (route == ReadRoute::Passing && done > 0) {
        const off_t end = ::lseek(m_fd, 0, SEEK_CUR);
        if (end >= 0)
            ForgetPages(m_fd, end - static_cast<off_t>(done), done, cachedPages);
    }
    return done;
}

void CFile::ReadBlockByBlock()
{
    m_readsChunks = false;
}

bool CFile::FillChunk()
{
    if (!m_readsChunks)
        return false;
    const off_t at = ::lseek(m_fd, 0, SEEK_CUR);
    if (at < 0 || CachedPageCount(m_fd, at, kChunkBytes) != 0)
        return false;
    if (!m_chunk.data) {
        void* const data = std::aligned_alloc(kDirectAlignment, kChunkBytes);
        if (data == nullptr)
            return false;
        m_chunk.data = {static_cast<std::byte*>(data), std::free};
    }
    // A read may bring fewer bytes than asked for short of the end (FUSE in
    // direct I/O mode, a network file system, a signal): only one that
    // brings none is at the end.
    std::size_t filled = 0;
    bool direct = true;
    while (filled < kChunkBytes) {
        const int fault = direct ? TakeFileFault(FileCall::DirectRead) : 0;
        const ssize_t n = fault != 0 ? (errno = fault, -1)
                                     : ::pread(m_fd, m_chunk.data.get() + filled, DirectReadLength(kChunkBytes - filled),
                                               at + static_cast<off_t>(filled));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // As for a direct read of one block: a refusal sends every read
            // of the file through the page cache, the rest of this chunk's
            // included; any other error is the disk's.
            if (!direct || errno != EINVAL)
                throw CFileException(CFileException::readError, m_path, errno);
            m_directPossible = false;
            SetReadsDirect(false);
            if (filled == 0)
                return false;
            direct = false;
            continue;
        }
        if (n == 0)
            break;
        filled += static_cast<std::size_t>(n);
        // Short off the disk's block boundary: the rest can only be read through the cache.
        if (direct && !IsAligned(filled)) {
            direct = false;
            SetReadsDirect(false);
        }
    }
    m_chunk.start = static_cast<std::uint64_t>(at);
    m_chunk.length = filled;
    return true;
}

bool CFile::ReadFromChunk(void* buffer, std::size_t count, std::size_t& served)
{
    if (m_chunk.length == 0)
        return false;
    const off_t at = ::lseek(m_fd, 0, SEEK_CUR);
    const std::uint64_t end = m_chunk.start + m_chunk.length;
    const bool ended = m_chunk.length < kChunkBytes;
    // Bytes past a chunk that ended short are past the end of the file it was read from.
    if (at < 0 || static_cast<std::uint64_t>(at) < m_chunk.start || static_cast<std::uint64_t>(at) >= end
        || (end - static_cast<std::uint64_t>(at) < count && !ended)) {
        m_chunk.length = 0;
        return false;
    }
    const auto offset = static_cast<std::size_t>(static_cast<std::uint64_t>(at) - m_chunk.start);
    served = std::min(count, m_chunk.length - offset);
    if (::lseek(m_fd, at + static_cast<off_t>(served), SEEK_SET) < 0)
        throw CFileException(CFileException::readError, m_path, errno);
    std::memcpy(buffer, m_chunk.data.get() + offset, served);
    if (offset + served == m_chunk.length)
        m_chunk.length = 0;
    return true;
}

// What is in the page cache is copied from there, as fast as memory; what is
// not comes straight from the disk into the block, with no copy through the
// cache (there it costs two thirds of the disk's speed) and nothing left in it
// that was not there before. A block that cannot be read so (a split whose
// parts end off the disk's block boundaries reads the rest of its source at
// such positions) passes through the cache, and leaves it again.
CFile::ReadRoute CFile::RouteRead(const void* buffer, std::size_t count, unsigned char* cachedPages)
{
    unsigned char pages[kMaxCheckedPages];
    unsigned char* const cached = cachedPages != nullptr ? cachedPages : pages;
    const off_t at = m_directPossible && count > 0 ? ::lseek(m_fd, 0, SEEK_CUR) : -1;
    if (at < 0 || AllPagesCached(m_fd, at, count, cached)) {
        SetReadsDirect(false);
        return ReadRoute::Cached;
    }
    const bool aligned = IsAligned(static_cast<std::uint64_t>(at)) && IsAligned(count)
                         && IsAligned(reinterpret_cast<std::uintptr_t>(buffer));
    if (aligned && SetReadsDirect(true))
        return ReadRoute::Direct;
    SetReadsDirect(false);
    // Without the kernel's read-ahead: pages it read past this block would
    // look cached to the next block's check, and stay.
    ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_RANDOM);
    return ReadRoute::Passing;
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
    const off_t end = ::lseek(m_fd, 0, SEEK_CUR);
    auto sent = static_cast<off_t>(m_sentTo);
    while (end >= 0 && end - sent >= kFlushStep) {
        int error = ::sync_file_range(m_fd, sent, kFlushStep, SYNC_FILE_RANGE_WRITE) != 0 ? errno : 0;
        if (error == 0 && sent >= kFlushStep) {
            error = WaitForRange(m_fd, sent - kFlushStep, kFlushStep);
            if (error == 0)
                ::posix_fadvise(m_fd, sent - kFlushStep, kFlushStep, POSIX_FADV_DONTNEED);
        }
        if (error != 0) {
            // A kernel without ranges to flush leaves it all to the final
            // flush. Any other error is a write's, reported here only.
            if (CannotFlushRanges(error)) {
                m_writeBehind = false;
                return;
            }
            throw CFileException(CFileException::writeError, m_path, error);
        }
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
    // through the page cache: bytes that are not cached are read by the
    // plain copy, which leaves the cache as it found it.
    const bool cached = RouteRead(buffer, count) == ReadRoute::Cached;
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
    const std::size_t n = ReadFully(buffer, count - done);
    target.WriteFully(buffer, n);
    return done + n;
}

void CFile::ReadAhead(std::size_t count)
{
    if (m_directPossible)
        return;
    const off_t at = ::lseek(m_fd, 0, SEEK_CUR);
    if (at >= 0)
        ::posix_fadvise(m_fd, at, static_cast<off_t>(count), POSIX_FADV_WILLNEED);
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

void CFile::SetLength(std::uint64_t length)
{
    m_unflushed = true;
    if (::ftruncate(m_fd, static_cast<off_t>(length)) != 0)
        throw CFileException(CFileException::writeError, m_path, errno);
}

FileIdentity CFile::GetIdentity() const
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        throw CFileException(CFileException::readError, m_path, errno);
    return IdentityOf(m_fd, st);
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

void CFile::Close()
{
    if (m_fd < 0)
        return;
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
    if (m_fd >= 0)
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
