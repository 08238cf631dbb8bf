#include "core/LargeFile.h"

OperationResult CLargeFile::FailIo(const CFileException& error, HWND hWnd, bool started)
{
    m_ioError = error;
    if (started)
        SendOperationState(hWnd, false);
    return OP_IO_FAILED;
}
