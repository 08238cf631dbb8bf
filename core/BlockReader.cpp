#include "core/BlockReader.h"

#include "platform/FileFaults.h"

#include <algorithm>
#include <cassert>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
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

// Blocks in the ring: those the computing works through, and as many read
// meanwhile. Compare, whose computing is as fast as the reading, from the
// cache went at 0.57 of the speed of reading both files with one block
// ahead, 0.8 with two and 0.98-1.04 with four: the thread keeps copying while
// the other wakes.
constexpr std::uint32_t kSlots = 2 * BlockReader::kBlocksPerRead;
// Blocks the thread may read before the caller asks for more: all but the
// one the caller works on.
constexpr std::uint32_t kAhead = kSlots - 1;

// Reads blocks one after the other into block, in one request; how many bytes came.
std::size_t ReadBlocks(CFile& file, std::byte* block, std::uint32_t blocks)
{
    const std::size_t count = file.Read(block, blocks * TRANSFER_BLOCK_SIZE);
    file.ReadAhead(kHintedBytes);
    return count;
}

} // namespace

// Everything the reading thread touches; the reader outlives the thread.
struct BlockReader::Shared {
    explicit Shared(std::uint32_t slots) : ring(slots) {}

    // The thread's own handle of the file.
    CFile file;
    // The caller's block in one slot, the blocks ahead in the others; step n
    // of the reading is in slot n % kSlots.
    BlockBuffer ring;
    // Written by the reading thread before it counts the block as read.
    std::size_t counts[kSlots] = {};
    // The failure of the read of block failedStep, after which nothing more is
    // read; handed to the caller whole.
    std::exception_ptr error;
    std::uint32_t failedStep = 0;
    bool failed = false;
    std::uint32_t waited = 0;
    std::uint32_t requested = kAhead;
    std::uint32_t completed = 0;
    bool stopping = false;
    std::mutex mutex;
    std::condition_variable changed;
};

BlockReader::BlockReader(CFile& file, std::uint64_t left, bool ownThread)
    : m_file(file), m_shared(std::make_unique<Shared>(ownThread && left > TRANSFER_BLOCK_SIZE ? kSlots : 1))
{
    if (!ownThread || left <= TRANSFER_BLOCK_SIZE)
        return;
    // Without a thread of its own, refused or with no handle to read
    // through, Wait reads each block itself.
    try {
        if (const int fault = TakeFileFault(ResourceCall::Thread))
            throw std::system_error(fault, std::generic_category());
        if (file.Duplicate(m_shared->file)) {
            // Straight into the ring, never through the handle's own longer
            // requests, which would stall the hashing of the blocks before
            // them: 442 MB/s cold instead of 665.
            m_shared->file.ReadBlockByBlock();
            m_thread = std::thread(Run, std::ref(*m_shared));
        }
    } catch (const std::system_error&) {
        m_shared->file.Abort();
    }
}

BlockReader::~BlockReader()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->stopping = true;
    }
    m_shared->changed.notify_all();
    // The read in flight, if any, ends first: a cancel waits for one
    // request, and then no other thread holds the file.
    m_thread.join();
    m_shared->file.Abort();
}

std::span<const std::byte> BlockReader::Wait()
{
    Shared& shared = *m_shared;
    // As the thread does, nothing is read past a short block: the file has ended.
    if (!m_thread.joinable()) {
        const std::size_t count = m_ended ? 0 : ReadBlocks(m_file, shared.ring.data(), 1);
        m_ended = count < TRANSFER_BLOCK_SIZE;
        return {shared.ring.data(), count};
    }
    std::unique_lock lock(shared.mutex);
    assert(shared.waited < shared.requested);
    shared.changed.wait(lock, [&] { return shared.completed > shared.waited; });
    if (shared.error && shared.failedStep == shared.waited)
        std::rethrow_exception(std::exchange(shared.error, nullptr));
    const std::uint32_t slot = shared.waited++ % kSlots;
    return {shared.ring.data() + slot * TRANSFER_BLOCK_SIZE, shared.counts[slot]};
}

void BlockReader::ReadNext()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_shared->mutex);
        ++m_shared->requested;
    }
    m_shared->changed.notify_all();
}

void BlockReader::Run(Shared& s)
{
    std::unique_lock lock(s.mutex);
    // Once a read is short the file has ended: the blocks asked for past it
    // are empty without a read, so that the end of the computing waits for no
    // read past the end of the file. A file that grows meanwhile
    // is caught by the computing's own check of its length.
    bool ended = false;
    for (std::uint32_t step = 0;; step += kBlocksPerRead) {
        // A request's blocks are read once the caller has let go of all of them.
        s.changed.wait(lock, [&] { return (s.requested >= step + kBlocksPerRead && !s.failed) || s.stopping; });
        if (s.stopping)
            break;
        const std::uint32_t slot = step % kSlots;
        std::exception_ptr error;
        std::size_t count = 0;
        if (!ended) {
            lock.unlock();
            try {
                count = ReadBlocks(s.file, s.ring.data() + slot * TRANSFER_BLOCK_SIZE, kBlocksPerRead);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            ended = count < kBlocksPerRead * TRANSFER_BLOCK_SIZE;
        }
        for (std::uint32_t i = 0; i < kBlocksPerRead; ++i) {
            const std::size_t before = i * TRANSFER_BLOCK_SIZE;
            s.counts[slot + i] = count > before ? std::min(count - before, TRANSFER_BLOCK_SIZE) : 0;
        }
        // A failed request fails at its first block, after which nothing is read.
        if (error) {
            s.error = std::move(error);
            s.failedStep = step;
            s.failed = true;
        }
        s.completed = step + kBlocksPerRead;
        s.changed.notify_all();
    }
}
