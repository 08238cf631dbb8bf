#include "core/BlockReader.h"

#include "platform/FileFaults.h"

#include <cassert>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// How far past the block just read the system is asked to read on, where
// reads go through the page cache: about the kernel's own window for a file
// read in sequence. Of the sizes tried (none,
// 16, 64 and 256 blocks) 64 came closest to the speed on a cached file, and
// 256 slowed the hashing of cached files; the pages cost the process nothing.
constexpr std::size_t kHintedBytes = 64 * TRANSFER_BLOCK_SIZE;

std::size_t ReadBlock(CFile& file, BlockBuffer& block)
{
    const std::size_t count = file.Read(block.data(), TRANSFER_BLOCK_SIZE);
    file.ReadAhead(kHintedBytes);
    return count;
}

} // namespace

// Everything the reading thread touches, kept alive by whichever of the
// reader and the thread lets go of it last.
struct BlockReader::Shared {
    // The thread's own handle of the file.
    CFile file;
    // The caller's block in one, the next read into the other.
    BlockBuffer buffers[2];
    // Written by the reading thread before it counts the block as read.
    std::size_t count = 0;
    std::exception_ptr error;
    std::uint32_t waited = 0;
    std::uint32_t requested = 1;
    std::uint32_t completed = 0;
    // Set while the thread reads, unlocked.
    bool reading = false;
    bool stopping = false;
    std::mutex mutex;
    std::condition_variable changed;
};

BlockReader::BlockReader(CFile& file) : m_file(file), m_shared(std::make_shared<Shared>())
{
    // Without a thread of its own, refused or with no handle to read
    // through, Wait reads each block itself.
    try {
        if (const int fault = TakeFileFault(ResourceCall::Thread))
            throw std::system_error(fault, std::generic_category());
        if (file.Duplicate(m_shared->file)) {
            // A request of several blocks would stall the hashing of the
            // block before it: 442 MB/s cold instead of 665.
            m_shared->file.ReadBlockByBlock();
            std::thread(Run, m_shared).detach();
            m_threaded = true;
        }
    } catch (const std::system_error&) {
        m_shared->file.Abort();
    }
}

BlockReader::~BlockReader()
{
    if (!m_threaded)
        return;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->stopping = true;
        // An idle thread's handle is let go of now, so that the file is free
        // as soon as its caller closes it; a reading thread lets go of it
        // when its read ends.
        if (!m_shared->reading)
            m_shared->file.Abort();
    }
    m_shared->changed.notify_all();
}

std::span<const std::byte> BlockReader::Wait()
{
    Shared& shared = *m_shared;
    if (!m_threaded)
        return {shared.buffers[0].data(), ReadBlock(m_file, shared.buffers[0])};
    std::unique_lock lock(shared.mutex);
    assert(shared.waited < shared.requested);
    shared.changed.wait(lock, [&] { return shared.completed > shared.waited; });
    if (shared.error)
        std::rethrow_exception(std::exchange(shared.error, nullptr));
    BlockBuffer& block = shared.buffers[shared.waited++ % 2];
    return {block.data(), shared.count};
}

void BlockReader::ReadNext()
{
    if (!m_threaded)
        return;
    {
        std::lock_guard lock(m_shared->mutex);
        ++m_shared->requested;
    }
    m_shared->changed.notify_all();
}

void BlockReader::Run(const std::shared_ptr<Shared>& shared)
{
    Shared& s = *shared;
    std::unique_lock lock(s.mutex);
    for (std::uint32_t step = 0;; ++step) {
        s.changed.wait(lock, [&] { return s.requested > step || s.stopping; });
        if (s.stopping)
            break;
        s.reading = true;
        lock.unlock();
        try {
            s.count = ReadBlock(s.file, s.buffers[step % 2]);
        } catch (...) {
            s.error = std::current_exception();
        }
        lock.lock();
        s.reading = false;
        s.completed = step + 1;
        s.changed.notify_all();
    }
    // The reader has gone: the handle goes with this thread.
    s.file.Abort();
}
