#include "core/LargeFile.h"

OperationResult CLargeFile::FailIo(const CFileException& error, HWND hWnd)
{
    m_ioError = error;
    SendOperationState(hWnd, false);
    return OP_IO_FAILED;
}

// Join, compare and checksum come with their own folders; until then they
// refuse to run, without touching any file or sending any message.
OperationResult CLargeFile::JoinFiles(const std::vector<std::string>&, HWND, std::uint64_t)
{
    return OP_OPEN_FAILED;
}

OperationResult CLargeFile::CompareFile(const std::string&, HWND)
{
    return OP_OPEN_FAILED;
}

int CLargeFile::CalculateMD5(HWND, const std::string&, bool, bool, char[33])
{
    return 0;
}
