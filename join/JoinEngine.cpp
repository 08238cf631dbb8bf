#include "core/LargeFile.h"

OperationResult CLargeFile::JoinFiles(const std::vector<std::string>& srcFiles, HWND hWnd, std::uint64_t ullTotal)
{
    BlockBuffer buffer;
    SendOperationState(hWnd, true);
    ProgressMeter progress(hWnd, ullTotal);
    try {
        for (const std::string& path : srcFiles) {
            CFile source;
            if (!source.Open(path, CFile::openReadExclusive)) {
                SendOperationState(hWnd, false);
                return OP_OPEN_FAILED;
            }
            for (;;) {
                // Read a block, and append all of it.
                const std::size_t n = source.Read(buffer.data(), TRANSFER_BLOCK_SIZE);
                Write(buffer.data(), n);
                progress.Advance(n);
                // A short read, 0 bytes included, ends this source.
                if (n < TRANSFER_BLOCK_SIZE)
                    break;
                // Stop between blocks when asked to; the destination keeps what it has.
                if (PollCancel()) {
                    SendOperationState(hWnd, false);
                    source.Close();
                    return OP_CANCELLED;
                }
            }
        }
    } catch (const CFileException& error) {
        return FailIo(error, hWnd);
    }
    SendOperationState(hWnd, false);
    return OP_SUCCESS;
}
