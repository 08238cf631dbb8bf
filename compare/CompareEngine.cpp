#include "core/LargeFile.h"

#include <cstring>

OperationResult CLargeFile::CompareFile(const std::string& strSecondFile, HWND hWnd)
{
    CLargeFile second;
    if (!second.Open(strSecondFile, CFile::openReadExclusive))
        return OP_OPEN_FAILED;

    bool started = false;
    try {
        // Files of different lengths differ without a byte read.
        const std::uint64_t total = GetLength();
        if (total != second.GetLength()) {
            second.Close();
            return OP_FILES_DIFFER;
        }
        BlockBuffer first;
        BlockBuffer other;
        SendOperationState(hWnd, true);
        started = true;
        ProgressMeter progress(hWnd, total);
        for (;;) {
            // A block from each file; they must match in count and in bytes.
            const std::size_t a = Read(first.data(), TRANSFER_BLOCK_SIZE);
            const std::size_t b = second.Read(other.data(), TRANSFER_BLOCK_SIZE);
            if (a != b || std::memcmp(first.data(), other.data(), a) != 0) {
                SendOperationState(hWnd, false);
                return OP_FILES_DIFFER;
            }
            progress.Advance(a);
            // A short block ends both files.
            if (a < TRANSFER_BLOCK_SIZE) {
                second.Close();
                SendOperationState(hWnd, false);
                return OP_SUCCESS;
            }
            if (PollCancel()) {
                SendOperationState(hWnd, false);
                second.Close();
                return OP_CANCELLED;
            }
        }
    } catch (const CFileException& error) {
        return FailIo(error, hWnd, started);
    }
}
