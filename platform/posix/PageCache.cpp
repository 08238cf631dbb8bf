/*
 * Counts which pages of a file range are in the page cache, and lets go of those a read brought
 * in. The kernel's count is asked for first; mincore's page-by-page map is made only when that
 * count is partial or unavailable. AllPagesCached fills the map before a read and ForgetPages uses
 * it afterwards, so both must start from the same offset.
 */
#include "platform/posix/PageCache.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

std::size_t PageSize()
{
    static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return page;
}

// Gives -1 when the kernel cannot count, which is not the same as 0: KnownCached then answers
// false, and AllPagesCached goes on to mincore.
std::int64_t CachedPageCount(int fd, off_t start, std::size_t length)
{
#if defined(SYS_cachestat)
    constexpr long kCachestat = SYS_cachestat;
#elif defined(__x86_64__) || defined(__i386__) || defined(__aarch64__) || defined(__arm__) || defined(__riscv)
    constexpr long kCachestat = 451;
#else
    constexpr long kCachestat = -1;
#endif
    if (kCachestat < 0)
        return -1;
    struct {
        std::uint64_t offset;
        std::uint64_t length;
    } range{static_cast<std::uint64_t>(start), length};
    struct {
        std::uint64_t cached;
        std::uint64_t dirty;
        std::uint64_t writeback;
        std::uint64_t evicted;
        std::uint64_t recentlyEvicted;
    } stat{};
    if (::syscall(kCachestat, fd, &range, &stat, 0) != 0)
        return -1;
    return static_cast<std::int64_t>(stat.cached);
}

std::size_t BytesInFile(int fd, off_t at, std::size_t count)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return count;
    // In a file of 10000 bytes, 4096 asked for at 8192 give 1808.
    return st.st_size <= at ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(count, static_cast<std::uint64_t>(st.st_size - at)));
}

bool KnownCached(int fd, const PageSpan& span)
{
    return CachedPageCount(fd, span.start, span.length) == static_cast<std::int64_t>(span.pages);
}

// True also stands for "cannot tell": RouteRead then reads through the cache and nothing is
// forgotten afterwards. The map is meant for use only after false.
bool AllPagesCached(int fd, off_t at, std::size_t count, unsigned char cached[kMaxCheckedPages])
{
    const auto [start, length, pages] = PageSpan(at, count);
    if (pages > kMaxCheckedPages)
        return true;
    const std::int64_t counted = CachedPageCount(fd, start, length);
    if (counted == static_cast<std::int64_t>(pages))
        return true;
    if (counted == 0) {
        std::fill(cached, cached + pages, 0);
        return false;
    }
    // Mapping a file reads none of it; mincore then tells which pages are cached.
    void* const map = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, start);
    if (map == MAP_FAILED)
        return true;
    const bool known = ::mincore(map, length, cached) == 0;
    ::munmap(map, length);
    return !known || std::all_of(cached, cached + pages, [](unsigned char bits) { return (bits & 1) != 0; });
}

void ForgetPages(int fd, off_t at, std::size_t count, const unsigned char cached[kMaxCheckedPages])
{
    const auto page = static_cast<off_t>(PageSize());
    const auto [start, length, pages] = PageSpan(at, count);
    for (std::size_t i = 0; i < pages && i < kMaxCheckedPages;) {
        std::size_t end = i;
        while (end < pages && end < kMaxCheckedPages && (cached[end] & 1) == 0)
            ++end;
        if (end > i)
            ::posix_fadvise(fd, start + static_cast<off_t>(i) * page, static_cast<off_t>(end - i) * page,
                            POSIX_FADV_DONTNEED);
        // Page end is cached or past the last one, so it is stepped over: flags 1, 0, 0, 1 drop
        // pages 1 and 2 in one call.
        i = end + 1;
    }
}
