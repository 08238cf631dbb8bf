#include "core/LargeFile.h"
#include "core/PartNames.h"

#include <algorithm>

OperationResult CLargeFile::SplitFile(std::uint32_t nPartCount, const std::string& strBasePath, HWND hWnd)
{
    BlockBuffer buffer;
    std::vector<std::string> written;
    try {
        OperationScope operation(hWnd);
        // The split copies from where the file stands, as many parts as it is given.
        const std::uint64_t start = GetPosition();
        const std::uint64_t total = GetLength();
        const std::uint64_t rest = total > start ? total - start : 0;
        const std::uint64_t planned =
            m_ullPartSize != 0 && rest / m_ullPartSize >= nPartCount ? nPartCount * m_ullPartSize : rest;
        // The source, then every part written: emptying a part that is one of
        // them under another name would lose what it holds.
        std::vector<FileIdentity> taken{GetIdentity()};
        const auto sameAs = [&](const FileIdentity& identity) -> const std::string* {
            const auto found = std::find(taken.begin(), taken.end(), identity);
            if (found == taken.end())
                return nullptr;
            return found == taken.begin() ? &GetFilePath() : &written[found - taken.begin() - 1];
        };
        ProgressMeter progress(hWnd, planned);
        std::uint64_t done = 0;
        for (std::uint32_t k = 1; k <= nPartCount; ++k) {
            const std::string path = PartPath(strBasePath, k);
            CFile part;
            CFileException error;
            if (!part.Open(path, CFile::openCreateExclusive | CFile::modeNoTruncate, &error)) {
                // The source is held by this split: another name for it is refused as in use.
                FileIdentity identity;
                const std::string* same = GetFileIdentity(path, identity) ? sameAs(identity) : nullptr;
                return Fail(same ? CFileException::SameFile(path, *same) : error, OP_CREATE_FAILED);
            }
            const FileIdentity identity = part.GetIdentity();
            if (const std::string* same = sameAs(identity))
                return Fail(CFileException::SameFile(path, *same), OP_CREATE_FAILED);
            part.SetLength(0);
            written.push_back(path);
            taken.push_back(identity);
            // Full blocks, then the rest: the requests add up to the part size,
            // so a part of a whole number of blocks ends with a read of 0 bytes.
            const std::uint64_t reads = m_ullPartSize / TRANSFER_BLOCK_SIZE + 1;
            for (std::uint64_t r = 1; r <= reads; ++r) {
                const std::size_t wanted = r < reads ? TRANSFER_BLOCK_SIZE : m_ullPartSize % TRANSFER_BLOCK_SIZE;
                // Copy a block, all of it.
                const std::size_t n = CopyBlock(*this, part, buffer.data(), wanted);
                progress.Advance(n);
                done += n;
                // A short read is the end of the source, and of this part; it
                // must come where the source ended when the split began.
                const bool ended = n < wanted;
                CheckLength(*this, total, start + done, ended);
                if (ended)
                    break;
                // Stop between blocks when asked to; the part keeps what it has.
                if (PollCancel()) {
                    operation.Finish();
                    part.Abort();
                    return OP_CANCELLED;
                }
            }
            part.StartFlush();
            part.Close();
            // A part as short as the source left is whole too.
            if (m_pCopyWatcher != nullptr && !m_pCopyWatcher->Ended(k - 1))
                return OP_FILES_DIFFER;
        }
        // Parts that reach the end of the source must find it as long as it was.
        CheckLength(*this, total, start + done, start + done == total);
        // A cancel during the flush leaves every part whole, not yet known to be on the disk.
        if (!FlushFiles(written, PollCancel))
            return OP_CANCELLED;
    } catch (const CFileException& error) {
        return Fail(error);
    }
    return OP_SUCCESS;
}
