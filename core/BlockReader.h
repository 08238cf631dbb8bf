// Reads a file's blocks on a thread of its own, up to four blocks ahead of the
// computing that uses them, so that hashing a file that is not cached takes
// the longer of the reading and the computing, not their sum.
//
// Why a thread: a block that is not cached comes straight from the disk
// (platform/File.h), one block a request, in about half the time its
// hashing takes, and a cached one is copied out of the page cache, both
// while the block before is hashed. Where the file system refuses direct reads, the system is also
// asked to read ahead of the thread. Compare reads its second file
// through one, so that the two files are copied out of the cache on two
// cores. The reads stay those the computing
// made itself, in the same order: one block each, no more than four past the
// block it works on, and a read fails at the block it belongs to, after which
// nothing more is read. Four more blocks of memory, one thread; where the
// system refuses the thread, or a second
// handle of the file, the blocks are read in turn, each when it is waited
// for.
//
// A computing that stops (a cancel) never waits for the read in flight,
// however slow the disk: the thread reads through a handle of its own and
// holds its blocks itself, and is left to finish that one read and go. Until
// then its handle keeps the file locked, as the read is still on it.
#pragma once

#include "core/Protocol.h"
#include "platform/File.h"

#include <cstddef>
#include <memory>
#include <span>

class BlockReader {
public:
    // Starts reading the first block. The file must stay open, and
    // untouched by the caller, until the reader is gone.
    explicit BlockReader(CFile& file);
    // Stops the reading; a read in flight is left to end on its own.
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
    static void Run(const std::shared_ptr<Shared>& shared);

    CFile& m_file;
    // Shared with the reading thread, when there is one.
    std::shared_ptr<Shared> m_shared;
    bool m_threaded = false;
};
