// Reads a file's blocks on a thread of its own, four blocks a request, up to
// seven blocks ahead of the computing that uses them, so that hashing a file
// that is not cached takes the longer of the reading and the computing, not
// their sum.
//
// Why a thread: blocks that are not cached come from the disk
// (platform/File.h), and cached ones are copied out of the page cache, both
// while the blocks before are hashed. Where the file system refuses direct
// reads, the system is also asked to read ahead of the thread. Compare reads
// its second file through one, so that the two files are copied out of the
// cache on two cores. The reads are the same for every run over the same
// file: four blocks each, in order, the next four once the computing has
// moved past the four before them; a read fails at the first block it
// belongs to, after which nothing more is read. Eight blocks of memory, one
// thread; where the system refuses the thread, or a second handle of the
// file, the blocks are read in turn, each when it is waited for.
//
// A computing that stops (a cancel, a difference, a failure) waits for the
// read in flight, one request at most, and the thread's handle is closed
// before the reader is gone: whatever the end, the operation's finish and
// its return find no handle of the file open on another thread, so the
// person, or the next job, has the file at once.
#pragma once

#include "core/Protocol.h"
#include "platform/File.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <thread>

class BlockReader {
public:
    // Blocks one request reads. One a request, the thread reading a block
    // ahead of the computing left the disk idle while it woke: SHA-256 of a
    // file on the disk at 1,051 MB/s, where the disk reads 1,400 in blocks of
    // that size; up to four ahead, one a request, it came to 0.72-0.82 of the
    // speed of the disk or the hashing, whichever is slower, and four a
    // request to 0.93-1.19. A fixed number, so that a file is read in the
    // same requests however fast the computing goes.
    static constexpr std::uint32_t kBlocksPerRead = 4;

    // Starts reading the first blocks. The file must stay open, and
    // untouched by the caller, until the reader is gone. Where it has no more
    // than a block left, as measured, Wait reads it itself: a thread would
    // only be waited for, and a check of 20,000 cached files of up to 32 KiB
    // took 4.8-5.3 s with one each, 0.8 s without.
    // Without ownThread, Wait reads each block itself, into one block of
    // memory: for callers that hash several files at once on threads of
    // their own, to whom a thread and a ring of eight blocks a file cost
    // more than the overlap gives back.
    explicit BlockReader(CFile& file, std::uint64_t left = UINT64_MAX, bool ownThread = true);
    // Stops the reading: waits for a read in flight to end, and closes the
    // thread's handle.
    ~BlockReader();
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    // Waits for the block being read and returns as many bytes as its read
    // brought; they stay valid until the next Wait. A read that failed
    // throws here what it threw, and ends the reading.
    std::span<const std::byte> Wait();
    // Lets the thread read one block further ahead while the caller works on
    // the one the last Wait returned.
    void ReadNext();

private:
    struct Shared;
    static void Run(Shared& shared);

    CFile& m_file;
    // Shared with the reading thread, when there is one.
    std::unique_ptr<Shared> m_shared;
    std::thread m_thread;
    // Without the thread: a read has come back short.
    bool m_ended = false;
};
