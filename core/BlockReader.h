// Reads a file's blocks on a thread of its own, one block ahead of the
// computing that uses them, so that hashing a file that is not cached takes
// the longer of the reading and the computing, not their sum.
//
// Why a thread: a block that is not cached comes straight from the disk
// (platform/File.h) in about half the time its hashing takes, and a cached
// one is copied out of the page cache, both while the block before is
// hashed. Where the file system refuses direct reads, the system is also
// asked to read ahead of the thread. Why not for compare: it only
// reads, so there is nothing to overlap, and handing each block across
// threads made it slower on cached files. The reads stay those the computing
// made itself, in the same order: one block each, started only when it asks
// for the next, so a read fails at the block it belongs to, and a computing
// that stops leaves at most the one block then being read unused. One more
// block of memory, one thread; where the system refuses the thread, the
// blocks are read in turn, each when it is waited for.
#pragma once

#include "core/Protocol.h"
#include "platform/File.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <span>
#include <thread>

class BlockReader {
public:
    // Starts reading the first block. The file must stay open, and
    // untouched by the caller, until the reader is gone.
    explicit BlockReader(CFile& file);
    // Waits for a read in flight to end.
    ~BlockReader();
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    // Waits for the block being read and returns as many bytes as its read
    // brought; they stay valid until the next Wait. A read that failed
    // throws here what it threw, and ends the reading.
    std::span<const std::byte> Wait();
    // Starts reading the next block while the caller works on the one the
    // last Wait returned.
    void ReadNext();

private:
    void Run();
    std::size_t ReadInto(BlockBuffer& block);

    CFile& m_file;
    // The caller's block in one, the next read into the other.
    BlockBuffer m_buffers[2];
    // Written by the reading thread before it counts the block as read.
    std::size_t m_count = 0;
    std::exception_ptr m_error;
    std::uint32_t m_waited = 0;
    std::uint32_t m_requested = 1;
    std::uint32_t m_completed = 0;
    bool m_stopping = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_thread;
};
