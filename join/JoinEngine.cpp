#include "core/LargeFile.h"

OperationResult CLargeFile::JoinFiles(const std::vector<JoinSource>& srcFiles, HWND hWnd)
{
    BlockBuffer buffer;
    std::uint64_t total = 0;
    for (const JoinSource& source : srcFiles)
        total += source.length;
    try {
        OperationScope operation(hWnd);
        ProgressMeter progress(hWnd, total);
        for (std::size_t index = 0; index < srcFiles.size(); ++index) {
            const JoinSource& expected = srcFiles[index];
            CFile source;
            CFileException error;
            if (!source.Open(expected.path, CFile::openReadExclusive, &error))
                return Fail(error, OP_OPEN_FAILED);
            std::uint64_t done = 0;
            for (;;) {
                // Copy a block, all of it, to the end of the destination.
                const std::size_t n = CopyBlock(source, *this, buffer.data(), TRANSFER_BLOCK_SIZE);
                progress.Advance(n);
                done += n;
                // A short read, 0 bytes included, ends this source; it must
                // end where it did when the join was announced.
                const bool ended = n < TRANSFER_BLOCK_SIZE;
                CheckLength(source, expected.length, done, ended);
                if (ended)
                    break;
                // Stop between blocks when asked to; the destination keeps what it has.
                if (PollCancel()) {
                    operation.Finish();
                    source.Close();
                    return OP_CANCELLED;
                }
            }
            // A source that is not the one listed ends the join; what was written stays.
            if (m_pCopyWatcher != nullptr && !m_pCopyWatcher->Ended(index))
                return OP_FILES_DIFFER;
        }
        // A cancel during the flush leaves the joined file whole, not yet known to be on the disk.
        if (!Flush(PollCancel))
            return OP_CANCELLED;
    } catch (const CFileException& error) {
        return Fail(error);
    }
    return OP_SUCCESS;
}
