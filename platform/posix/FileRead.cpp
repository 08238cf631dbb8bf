// Reading: each block is taken from the page cache where it is cached, and
// straight from the disk where it is not, a few MiB a request handed out block
// by block, or, for the files a copy, a compare or a digest reads, streamed
// through the cache; either way leaving the cache as it was found.
#include "platform/File.h"

#include "platform/posix/PageCache.h"

#include <fcntl.h>
#include <unistd.h>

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

void CFile::ReadAhead(std::size_t count)
{
    if (m_directPossible)
        return;
    const off_t at = ::lseek(m_fd, 0, SEEK_CUR);
    if (at >= 0)
        ::posix_fadvise(m_fd, at, static_cast<off_t>(count), POSIX_FADV_WILLNEED);
}
