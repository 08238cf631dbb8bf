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

// Blocks read ahead of the computing. One ahead left the disk idle while the
// thread woke for the next request: SHA-256 of a file on the disk at 1,051
// MB/s, where the disk reads 1,400 in blocks of that size; two ahead keep a
// request in flight whenever the computing is the faster. Compare, whose
// computing is as fast as the reading, from the cache went at 0.57 of the
// speed of reading both files with one ahead, 0.8 with two and 0.98-1.04
// with four: the thread keeps copying while the other wakes.
constexpr std::uint32_t kAhead = 4;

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
    // The caller's block in one, the blocks ahead in the others.
    BlockBuffer buffers[kAhead + 1];
    // Written by the reading thread before it counts the block as read.
    std::size_t counts[kAhead + 1] = {};
    // The failure of the read of block failedStep, after which nothing more is
    // read; handed to the caller whole, as the thread may outlive it.
    std::exception_ptr error;
    std::uint32_t failedStep = 0;
    bool failed = false;
    std::uint32_t waited = 0;
    std::uint32_t requested = kAhead;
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
    if (shared.error && shared.failedStep == shared.waited)
        std::rethrow_exception(std::exchange(shared.error, nullptr));
    const std::uint32_t step = shared.waited++;
    return {shared.buffers[step % (kAhead + 1)].data(), shared.counts[step % (kAhead + 1)]};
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
    // Once a read is short the file has ended: the blocks asked for past it
    // are empty without a read, so that no read is left in flight, holding
    // the file, when the computing has finished. A file that grows meanwhile
    // is caught by the computing's own check of its length.
    bool ended = false;
    for (std::uint32_t step = 0;; ++step) {
        s.changed.wait(lock, [&] { return (s.requested > step && !s.failed) || s.stopping; });
        if (s.stopping)
            break;
        std::exception_ptr error;
        std::size_t count = 0;
        if (!ended) {
            s.reading = true;
            lock.unlock();
            try {
                count = ReadBlock(s.file, s.buffers[step % (kAhead + 1)]);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            s.reading = false;
            ended = count < TRANSFER_BLOCK_SIZE;
        }
        s.counts[step % (kAhead + 1)] = count;
        if (error) {
            s.error = std::move(error);
            s.failedStep = step;
            s.failed = true;
        }
        s.completed = step + 1;
        s.changed.notify_all();
    }
    // The reader has gone: the handle goes with this thread.
    s.file.Abort();
}
