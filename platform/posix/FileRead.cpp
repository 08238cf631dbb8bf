// Reading: each block is taken from the page cache where it is cached, and
// straight from the disk where it is not, a few MiB a request handed out block
// by block, or, for the files a copy, a compare or a digest reads, streamed
// through the cache; either way leaving the cache as it was found.
#include "platform/File.h"

#include "platform/FileFaults.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Direct reads need their buffer, length and file position on multiples of
// the device's block; every block size in use divides 4096.
constexpr std::size_t kDirectAlignment = 4096;
// The longest read that is checked against the page cache, in pages (4 MiB
// of pages of 4 KiB): the answer fits on the stack.
constexpr std::size_t kMaxCheckedPages = 1024;

// Where none of it is cached, this much is read in one request and handed
// out block by block: two files compared a block of each in turn went from
// 663-746 MB/s in requests of 320 KiB to 980-990 in requests of 3.75 MiB,
// which a virtual disk serves in about the time of a short one. A whole
// number of the operations' 320 KiB blocks, so that a chunk ends where a
// block does.
constexpr std::size_t kChunkBytes = 12 * 327680;

// A copy of bytes that are not cached goes through the page cache with the
// system's read-ahead, which keeps reading while the copy writes: a cold
// 1 GiB file split at 682-1,179 MB/s, where reading it a chunk at a time
// straight from the disk, in turn with the writing, came to 396-517. Each
// step is checked to hold no cached page this far ahead of the copy, before
// the read-ahead (a few MiB ahead; at most 16 on the disks seen) can reach it.
// A multiple of the largest folio.
constexpr std::uint64_t kStreamStep = std::uint64_t{16} << 20;
constexpr std::uint64_t kStreamAhead = 8 * kStreamStep;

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

// The whole pages that hold count bytes from at.
struct PageSpan {
    PageSpan(off_t at, std::size_t count)
        : start(at - static_cast<off_t>(static_cast<std::size_t>(at) % PageSize())),
          length(static_cast<std::size_t>(at - start) + count), pages((length + PageSize() - 1) / PageSize())
    {
    }
    off_t start;
    std::size_t length;
    std::size_t pages;
};

// How many of count bytes from at the file holds: pages past its end are
// never cached, and a file shorter than a read would otherwise never be found
// cached. All of them where the length cannot be known.
std::size_t BytesInFile(int fd, off_t at, std::size_t count)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return count;
    return st.st_size <= at ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(count, static_cast<std::uint64_t>(st.st_size - at)));
}

// Whether the kernel says at once that every page of the range is cached.
bool KnownCached(int fd, const PageSpan& span)
{
    return CachedPageCount(fd, span.start, span.length) == static_cast<std::int64_t>(span.pages);
}

// Whether every page of the range is in the page cache, with cached[i] saying
// it of the range's i-th page when not; true when that cannot be known, so
// that the read goes through the cache as any other would.
bool AllPagesCached(int fd, off_t at, std::size_t count, unsigned char cached[kMaxCheckedPages])
{
    const auto [start, length, pages] = PageSpan(at, count);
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
    const auto [start, length, pages] = PageSpan(at, count);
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

std::size_t CFile::ReadFully(void* buffer, std::size_t count)
{
    std::size_t done = 0;
    if (ReadFromChunk(buffer, count, done))
        return done;
    // Pages past the end of the file when it was checked were not cached.
    unsigned char cachedPages[kMaxCheckedPages] = {};
    const ReadRoute route = RouteRead(buffer, count, cachedPages);
    if (route == ReadRoute::Direct && FillChunk() && ReadFromChunk(buffer, count, done))
        return done;
    // A file system that refused the chunk's direct read refuses every one of the file.
    done = ReadUntil(static_cast<char*>(buffer), count, -1, route == ReadRoute::Direct && m_directPossible);
    if (route == ReadRoute::Passing && done > 0) {
        const off_t end = ::lseek(m_fd, 0, SEEK_CUR);
        if (end >= 0)
            ForgetPages(m_fd, end - static_cast<off_t>(done), done, cachedPages);
    }
    if (route == ReadRoute::Streamed)
        ForgetStreamed();
    return done;
}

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

void CFile::ReadBlockByBlock()
{
    m_readsChunks = false;
}

void CFile::StreamUncached()
{
    m_streamsUncached = true;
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
    const std::size_t filled = ReadUntil(reinterpret_cast<char*>(m_chunk.data.get()), kChunkBytes, at, true);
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
    if (at >= 0 && m_streamsUncached && StreamFor(static_cast<std::uint64_t>(at), count, false))
        return ReadRoute::Streamed;
    // Inside a run of pages found cached, the read needs neither the check
    // nor the flag again: two system calls of four a block, a tenth of the
    // time of a compare from the cache. A page the system drops from the run
    // meanwhile is read through the cache, as any read is.
    if (at >= 0 && static_cast<std::uint64_t>(at) >= m_cachedRun.start
        && static_cast<std::uint64_t>(at) + count <= m_cachedRun.end)
        return ReadRoute::Cached;
    m_cachedRun = {};
    const std::size_t inFile = at >= 0 ? BytesInFile(m_fd, at, std::max(count, kChunkBytes)) : 0;
    if (at >= 0 && count <= kChunkBytes && KnownCached(m_fd, PageSpan(at, std::min(inFile, kChunkBytes)))) {
        SetReadsDirect(false);
        m_cachedRun = {static_cast<std::uint64_t>(at), static_cast<std::uint64_t>(at) + kChunkBytes};
        return ReadRoute::Cached;
    }
    if (at < 0 || AllPagesCached(m_fd, at, std::min(inFile, count), cached)) {
        SetReadsDirect(false);
        return ReadRoute::Cached;
    }
    if (m_streamsUncached && StreamFor(static_cast<std::uint64_t>(at), std::min(count, inFile), true, inFile < count))
        return ReadRoute::Streamed;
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

// The stream takes only steps of which no page was cached, and lets only
// those go again: what another program had cached stays.
bool CFile::StreamFor(std::uint64_t at, std::size_t count, bool start, bool last)
{
    const bool started = at >= m_stream.forgotten && at < m_stream.checked;
    if (!started) {
        if (!start)
            return false;
        EndStream();
        m_stream.forgotten = m_stream.checked = at - at % PageSize();
    }
    const bool ended = m_stream.ended;
    // Past the end of the file nothing is read ahead: a check of 20,000
    // small files asked for eight steps past the end of each.
    const std::uint64_t ahead = last ? at + count : at + count + kStreamAhead;
    while (!m_stream.ended && m_stream.checked < ahead) {
        if (CachedPageCount(m_fd, static_cast<off_t>(m_stream.checked), kStreamStep) != 0)
            m_stream.ended = true;
        else
            m_stream.checked += kStreamStep;
    }
    // A read that ends past the last step checked would cache pages that
    // nothing lets go of.
    if (at + count > m_stream.checked)
        return false;
    if (!started)
        SetReadsDirect(false);
    // Once a step ahead holds cached pages, the read-ahead stops short of it.
    if (!started || m_stream.ended != ended)
        ::posix_fadvise(m_fd, 0, 0, m_stream.ended ? POSIX_FADV_RANDOM : POSIX_FADV_NORMAL);
    return true;
}

// The system keeps every page of a folio that a range does not hold whole,
// and the read-ahead fills the cache with folios of up to 2 MiB: the pages
// leave a whole step at a time, and the last ones when the stream ends.
void CFile::ForgetStreamed()
{
    const off_t position = ::lseek(m_fd, 0, SEEK_CUR);
    if (position < 0)
        return;
    const auto at = static_cast<std::uint64_t>(position);
    const std::uint64_t end = std::min(at - at % kStreamStep, m_stream.checked);
    if (end <= m_stream.forgotten)
        return;
    ::posix_fadvise(m_fd, static_cast<off_t>(m_stream.forgotten), static_cast<off_t>(end - m_stream.forgotten),
                    POSIX_FADV_DONTNEED);
    m_stream.forgotten = end;
}

// Pages still being read ahead when they are let go of stay cached.
void CFile::EndStream()
{
    if (m_stream.checked > m_stream.forgotten)
        ::posix_fadvise(m_fd, static_cast<off_t>(m_stream.forgotten),
                        static_cast<off_t>(m_stream.checked - m_stream.forgotten), POSIX_FADV_DONTNEED);
    m_stream = {};
}

void CFile::ReadAhead(std::size_t count)
{
    if (m_directPossible)
        return;
    const off_t at = ::lseek(m_fd, 0, SEEK_CUR);
    if (at >= 0)
        ::posix_fadvise(m_fd, at, static_cast<off_t>(count), POSIX_FADV_WILLNEED);
}
