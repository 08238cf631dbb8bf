// What a read straight from the disk, past the page cache, is bound to: the
// alignment of its buffer, length and position, and the chunk in which bytes
// of which nothing is cached are read.
#pragma once

#include <cstddef>
#include <cstdint>

// Direct reads need their buffer, length and file position on multiples of
// the device's block; every block size in use divides 4096.
constexpr std::size_t kDirectAlignment = 4096;

// Where none of it is cached, this much is read in one request and handed
// out block by block: two files compared a block of each in turn went from
// 663-746 MB/s in requests of 320 KiB to 980-990 in requests of 3.75 MiB,
// which a virtual disk serves in about the time of a short one. A whole
// number of the operations' 320 KiB blocks, so that a chunk ends where a
// block does.
constexpr std::size_t kChunkBytes = 12 * 327680;

inline bool IsAligned(std::uint64_t value)
{
    return value % kDirectAlignment == 0;
}
