// A finished file given its final name in one step, durably; an unfinished one taken away.
#include "platform/File.h"

#include "platform/win32/Unicode.h"
#include "platform/win32/Windows.h"

void RenameOver(const std::string& from, const std::string& to)
{
    // Write-through: the call returns once the new name is on the disk.
    if (!::MoveFileExW(SystemPath(from).c_str(), SystemPath(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw CFileException(CFileException::writeError, to, static_cast<int>(::GetLastError()));
}

bool RemoveFile(const std::string& path)
{
    return ::DeleteFileW(SystemPath(path).c_str()) != 0;
}
