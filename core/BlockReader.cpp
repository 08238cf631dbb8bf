#include "core/BlockReader.h"

#include <cassert>
#include <utility>

namespace {

// How far past the block just read the system is asked to read on, where
// reads go through the page cache: about the kernel's own window for a file
// read in sequence. Of the sizes tried (none,
// 16, 64 and 256 blocks) 64 came closest to the speed on a cached file, and
// 256 slowed the hashing of cached files; the pages cost the process nothing.
constexpr std::size_t kHintedBytes = 64 * TRANSFER_BLOCK_SIZE;

} // namespace

BlockReader::BlockReader(CFile& file) : m_file(file), m_thread([this] { Run(); })
{
}

BlockReader::~BlockReader()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

std::span<const std::byte> BlockReader::Wait()
{
    std::unique_lock lock(m_mutex);
    assert(m_waited < m_requested);
    m_changed.wait(lock, [this] { return m_completed > m_waited; });
    if (m_error)
        std::rethrow_exception(std::exchange(m_error, nullptr));
    BlockBuffer& block = m_buffers[m_waited++ % 2];
    return {block.data(), m_count};
}

void BlockReader::ReadNext()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_requested;
    }
    m_changed.notify_all();
}

void BlockReader::Run()
{
    std::unique_lock lock(m_mutex);
    for (std::uint32_t step = 0;; ++step) {
        m_changed.wait(lock, [&] { return m_requested > step || m_stopping; });
        if (m_stopping)
            return;
        lock.unlock();
        try {
            m_count = m_file.Read(m_buffers[step % 2].data(), TRANSFER_BLOCK_SIZE);
            m_file.ReadAhead(kHintedBytes);
        } catch (...) {
            m_error = std::current_exception();
        }
        lock.lock();
        m_completed = step + 1;
        m_changed.notify_all();
    }
}
