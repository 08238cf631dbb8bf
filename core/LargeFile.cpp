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
