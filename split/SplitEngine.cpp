#include "core/LargeFile.h"
#include "split/SplitNames.h"

OperationResult CLargeFile::SplitFile(std::uint32_t nPartCount, const std::string& strBasePath, HWND hWnd)
{
    SendOperationState(hWnd, true);
    BlockBuffer buffer;
    try {
        ProgressMeter progress(hWnd, GetLength());
        for (std::uint32_t k = 1; k <= nPartCount; ++k) {
            CFile part;
            if (!part.Open(PartPath(strBasePath, k), CFile::openCreateExclusive)) {
                SendOperationState(hWnd, false);
                return OP_CREATE_FAILED;
            }
            // Full blocks, then the rest: the requests add up to the part size.
            const std::uint64_t reads = m_ullPartSize / TRANSFER_BLOCK_SIZE + 1;
            for (std::uint64_t r = 1; r <= reads; ++r) {
                const std::size_t wanted = r < reads ? TRANSFER_BLOCK_SIZE : m_ullPartSize % TRANSFER_BLOCK_SIZE;
                // Read a block, and write all of it.
                const std::size_t n = Read(buffer.data(), wanted);
                part.Write(buffer.data(), n);
                progress.Advance(n);
                // A short read is the end of the source, and of this part.
                if (n < wanted)
                    break;
                // Stop between blocks when asked to; the part keeps what it has.
                if (PollCancel()) {
                    SendOperationState(hWnd, false);
                    part.Close();
                    return OP_CANCELLED;
                }
            }
            part.Close();
        }
    } catch (const CFileException& error) {
        return FailIo(error, hWnd);
    }
    SendOperationState(hWnd, false);
    return OP_SUCCESS;
}
