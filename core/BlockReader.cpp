#include "core/BlockReader.h"

#include "platform/FileFaults.h"

#include <cassert>
#include <system_error>
#include <utility>

namespace {

// How far past the block just read the system is asked to read on, where
// reads go through the page cache: about the kernel's own window for a file
// read in sequence. Of the sizes tried (none,
// 16, 64 and 256 blocks) 64 came closest to the speed on a cached file, and
// 256 slowed the hashing of cached files; the pages cost the process nothing.
constexpr std::size_t kHintedBytes = 64 * TRANSFER_BLOCK_SIZE;

} // namespace

BlockReader::BlockReader(CFile& file) : m_file(file)
{
    try {
        if (const int fault = TakeFileFault(ResourceCall::Thread))
            throw std::system_error(fault, std::generic_category());
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // Without a thread of its own Wait reads each block itself.
    }
}

BlockReader::~BlockReader()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

std::span<const std::byte> BlockReader::Wait()
{
    if (!m_thread.joinable()) {
        BlockBuffer& block = m_buffers[0];
        return {block.data(), ReadInto(block)};
    }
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
            m_count = ReadInto(m_buffers[step % 2]);
        } catch (...) {
            m_error = std::current_exception();
        }
        lock.lock();
        m_completed = step + 1;
        m_changed.notify_all();
    }
}

std::size_t BlockReader::ReadInto(BlockBuffer& block)
{
    const std::size_t count = m_file.Read(block.data(), TRANSFER_BLOCK_SIZE);
    m_file.ReadAhead(kHintedBytes);
    return count;
}
