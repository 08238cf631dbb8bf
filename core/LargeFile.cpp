#include "core/LargeFile.h"

OperationResult CLargeFile::Fail(const CFileException& error, OperationResult result)
{
    m_ioError = error;
    return result;
}

void CLargeFile::CheckLength(const CFile& file, std::uint64_t length, std::uint64_t position, bool ended)
{
    if (position > length || (ended && (position != length || file.GetLength() != length)))
        throw CFileException::Changed(file.GetFilePath());
}

std::size_t CLargeFile::CopyBlock(CFile& source, CFile& target, void* buffer, std::size_t count)
{
    // The disk reads on while the block is written.
    source.StreamUncached();
    if (m_pCopyWatcher == nullptr)
        return source.CopyTo(target, buffer, count);
    // The bytes must pass through this process to be seen: no copy in the kernel.
    void* const block = m_pCopyWatcher->Buffer(buffer);
    const std::size_t n = source.Read(block, count);
    m_pCopyWatcher->Copied(block, n);
    target.Write(block, n);
    return n;
}
