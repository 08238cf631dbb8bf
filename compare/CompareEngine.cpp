#include "core/BlockReader.h"
#include "core/LargeFile.h"

#include <algorithm>
#include <cstring>
#include <optional>

OperationResult CLargeFile::CompareFile(const std::string& strSecondFile, HWND hWnd)
{
    m_difference.reset();
    // The first file under another name (a link, another spelling) is no
    // different from itself; its open would be refused as in use by this one.
    try {
        if (FileIdentity identity; GetFileIdentity(strSecondFile, identity) && identity == GetIdentity())
            return OP_SUCCESS;
    } catch (const CFileException& error) {
        return Fail(error);
    }
    CLargeFile second;
    CFileException error;
    if (!second.Open(strSecondFile, CFile::openReadExclusive, &error))
        return Fail(error, OP_OPEN_FAILED);

    try {
        // Files of different lengths are compared as far as the shorter goes,
        // to tell where they part.
        const std::uint64_t firstLength = GetLength();
        const std::uint64_t secondLength = second.GetLength();
        // A file cut or grown meanwhile may have been read half before and
        // half after: what the two hold is then known of neither.
        const auto unchanged = [&] { return GetLength() == firstLength && second.GetLength() == secondLength; };
        // Uncached bytes come through the page cache, which the system reads
        // on ahead of both files with many requests in flight: a cold 1 GiB
        // pair compared at 1,867-2,056 MB/s, where direct reads, a request at
        // a time for each file, came to 510-715 and `cmp` to 597-611.
        StreamUncached();
        second.StreamUncached();
        BlockBuffer first;
        // Sent once the reader below has gone, with its read in flight and
        // its handle: whatever the end, the finish finds no other thread
        // holding the second file. The second file itself is closed before
        // the finish when the files are the same, and after it otherwise.
        std::optional<OperationScope> operation;
        // The second file is read on a thread beside this one: copying both
        // files' blocks out of the page cache on one core left compare at
        // 0.7-0.8 of the speed of reading them.
        BlockReader reader(second);
        operation.emplace(hWnd);
        ProgressMeter progress(hWnd, std::min(firstLength, secondLength));
        std::uint64_t position = 0;
        for (;;) {
            // A block from each file; where one holds fewer bytes, one of them has ended.
            const std::size_t a = Read(first.data(), TRANSFER_BLOCK_SIZE);
            const std::span<const std::byte> other = reader.Wait();
            const std::size_t b = other.size();
            // The next blocks come from the disk while these are compared.
            ReadAhead(kReadAhead);
            reader.ReadNext();
            const std::size_t common = std::min(a, b);
            if (std::memcmp(first.data(), other.data(), common) != 0) {
                if (unchanged()) {
                    const auto at = std::mismatch(first.data(), first.data() + common, other.data()).first;
                    m_difference = CompareDifference{position + static_cast<std::uint64_t>(at - first.data()) + 1};
                }
                return OP_FILES_DIFFER;
            }
            position += common;
            progress.Advance(common);
            // A short block ends a file.
            if (a < TRANSFER_BLOCK_SIZE || b < TRANSFER_BLOCK_SIZE) {
                const bool whole = unchanged() && position == std::min(firstLength, secondLength);
                second.Close();
                if (whole && firstLength == secondLength)
                    return OP_SUCCESS;
                if (whole)
                    m_difference = CompareDifference{position + 1, firstLength < secondLength ? 1 : 2, position};
                return OP_FILES_DIFFER;
            }
            if (PollCancel())
                return OP_CANCELLED;
        }
    } catch (const CFileException& error) {
        return Fail(error);
    }
}
