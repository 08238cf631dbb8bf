// Which way a read goes: from the page cache, straight from the disk, through
// the cache and out of it again, or through the stream.
#include "platform/File.h"

#include "platform/posix/DirectRead.h"
#include "platform/posix/PageCache.h"

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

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
