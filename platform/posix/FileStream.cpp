// The stream: bytes of which nothing was cached, read through the page cache
// with the system's read-ahead, and let go of again behind the reading.
#include "platform/File.h"

#include "platform/posix/PageCache.h"

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A copy of bytes that are not cached goes through the page cache with the
// system's read-ahead, which keeps reading while the copy writes: a cold
// 1 GiB file split at 682-1,179 MB/s, where reading it a chunk at a time
// straight from the disk, in turn with the writing, came to 396-517. Each
// step is checked to hold no cached page this far ahead of the copy, before
// the read-ahead (a few MiB ahead; at most 16 on the disks seen) can reach it.
// A multiple of the largest folio.
constexpr std::uint64_t kStreamStep = std::uint64_t{16} << 20;
constexpr std::uint64_t kStreamAhead = 8 * kStreamStep;

} // namespace

void CFile::StreamUncached()
{
    m_streamsUncached = true;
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
