#include "core/LargeFile.h"

#include <cstring>

OperationResult CLargeFile::CompareFile(const std::string& strSecondFile, HWND hWnd)
{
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
        // Files of different lengths differ without a byte read.
        const std::uint64_t total = GetLength();
        if (total != second.GetLength()) {
            second.Close();
            return OP_FILES_DIFFER;
        }
        BlockBuffer first;
        BlockBuffer other;
        OperationScope operation(hWnd);
        ProgressMeter progress(hWnd, total);
        for (;;) {
            // A block from each file; they must match in count and in bytes,
            // so a file that changed meanwhile shows as a difference.
            const std::size_t a = Read(first.data(), TRANSFER_BLOCK_SIZE);
            const std::size_t b = second.Read(other.data(), TRANSFER_BLOCK_SIZE);
            // The next blocks come from the disk while these are compared.
            ReadAhead(kReadAhead);
            second.ReadAhead(kReadAhead);
            if (a != b || std::memcmp(first.data(), other.data(), a) != 0)
                return OP_FILES_DIFFER;
            progress.Advance(a);
            // A short block ends both files; they are the same only if
            // neither has changed length since it was measured.
            if (a < TRANSFER_BLOCK_SIZE) {
                const bool unchanged = GetLength() == total && second.GetLength() == total;
                second.Close();
                return unchanged ? OP_SUCCESS : OP_FILES_DIFFER;
            }
            if (PollCancel()) {
                operation.Finish();
                second.Close();
                return OP_CANCELLED;
            }
        }
    } catch (const CFileException& error) {
        return Fail(error);
    }
}
