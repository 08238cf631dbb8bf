#include "core/LargeFile.h"
#include "split/SplitNames.h"

OperationResult CLargeFile::SplitFile(std::uint32_t nPartCount, const std::string& strBasePath, HWND hWnd)
{
    BlockBuffer buffer;
    std::vector<std::string> written;
    try {
        OperationScope operation(hWnd);
        const std::uint64_t total = GetLength();
        const FileIdentity source = GetIdentity();
        ProgressMeter progress(hWnd, total);
        std::uint64_t done = 0;
        for (std::uint32_t k = 1; k <= nPartCount; ++k) {
            const std::string path = PartPath(strBasePath, k);
            CFile part;
            CFileException error;
            if (!part.Open(path, CFile::openCreateExclusive | CFile::modeNoTruncate, &error))
                return Fail(error, OP_CREATE_FAILED);
            // Emptied only once it is known not to be the source under another name.
            if (part.GetIdentity() == source)
                return Fail(CFileException::InUse(path), OP_CREATE_FAILED);
            part.SetLength(0);
            written.push_back(path);
            // Full blocks, then the rest: the requests add up to the part size,
            // so a part of a whole number of blocks ends with a read of 0 bytes.
            const std::uint64_t reads = m_ullPartSize / TRANSFER_BLOCK_SIZE + 1;
            for (std::uint64_t r = 1; r <= reads; ++r) {
                const std::size_t wanted = r < reads ? TRANSFER_BLOCK_SIZE : m_ullPartSize % TRANSFER_BLOCK_SIZE;
                // Copy a block, all of it.
                const std::size_t n = CopyTo(part, buffer.data(), wanted);
                progress.Advance(n);
                done += n;
                // A short read is the end of the source, and of this part; it
                // must come where the source ended when the split began.
                const bool ended = n < wanted;
                CheckLength(*this, total, done, ended);
                if (ended)
                    break;
                // Stop between blocks when asked to; the part keeps what it has.
                if (PollCancel()) {
                    operation.Finish();
                    part.Abort();
                    return OP_CANCELLED;
                }
            }
            part.Close();
        }
        CheckLength(*this, total, done, true);
        FlushFiles(written);
    } catch (const CFileException& error) {
        return Fail(error);
    }
    return OP_SUCCESS;
}
