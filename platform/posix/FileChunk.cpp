// The chunk: a few MiB of which nothing was cached, read straight from the
// disk in one request and handed out block by block.
#include "platform/File.h"

#include "platform/posix/DirectRead.h"
#include "platform/posix/PageCache.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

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
