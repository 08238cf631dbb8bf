#include "core/LargeFile.h"

OperationResult CLargeFile::Fail(const CFileException& error, OperationResult result)
{
    m_ioError = error;
    return result;
}

void CLargeFile::CheckLength(const CFile& file, std::uint64_t measured, std::uint64_t done, bool ended)
{
    if (done > measured || (ended && (done != measured || file.GetLength() != measured)))
        throw CFileException::Changed(file.GetFilePath());
}
