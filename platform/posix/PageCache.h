// What the page cache holds of an open file, as the kernel tells it, and
// letting go again of the pages a read brought into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

// The longest read that is checked against the page cache, in pages (4 MiB
// of pages of 4 KiB): the answer fits on the stack.
constexpr std::size_t kMaxCheckedPages = 1024;

std::size_t PageSize();

// How many pages of the range are cached, as the kernel says in one call
// (cachestat, Linux 6.5 on): a tenth of a microsecond, where mapping the range
// to ask mincore costs 6 to 14, a tenth of the time a block takes to copy from
// the cache. -1 when it cannot say.
std::int64_t CachedPageCount(int fd, off_t start, std::size_t length);

// The whole pages that hold count bytes from at.
struct PageSpan {
    PageSpan(off_t at, std::size_t count)
        : start(at - static_cast<off_t>(static_cast<std::size_t>(at) % PageSize())),
          length(static_cast<std::size_t>(at - start) + count), pages((length + PageSize() - 1) / PageSize())
    {
    }
    off_t start;
    std::size_t length;
    std::size_t pages;
};

// How many of count bytes from at the file holds: pages past its end are
// never cached, and a file shorter than a read would otherwise never be found
// cached. All of them where the length cannot be known.
std::size_t BytesInFile(int fd, off_t at, std::size_t count);

// Whether the kernel says at once that every page of the range is cached.
bool KnownCached(int fd, const PageSpan& span);

// Whether every page of the range is in the page cache, with cached[i] saying
// it of the range's i-th page when not; true when that cannot be known, so
// that the read goes through the cache as any other would.
bool AllPagesCached(int fd, off_t at, std::size_t count, unsigned char cached[kMaxCheckedPages]);

// Drops from the page cache the pages of the range that cached says were not
// there before it was read.
void ForgetPages(int fd, off_t at, std::size_t count, const unsigned char cached[kMaxCheckedPages]);
