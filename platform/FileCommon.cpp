// What the file layer does the same way on every system: its errors, and the
// fault seam in front of each read and write.
#include "platform/File.h"

#include "platform/FileFaults.h"
#include "platform/SystemError.h"

CFileException::CFileException(Cause cause, std::string path, int error)
    : CFileException(cause, std::move(path), SystemErrorText(error))
{
    // The delegated constructor leaves the number at 0, which marks a refusal without a system
    // error, so it is set here afterwards.
    m_error = error;
}

CFileException::CFileException(Cause cause, std::string path, std::string reason)
    : m_cause(cause), m_path(std::move(path)), m_reason(std::move(reason))
{
    // Indexed by Cause, so the order must match the enum: writeError is 2, which gives "write
    // a.txt: No space left on device".
    static constexpr const char* kVerbs[] = {"open ", "read ", "write ", "changed "};
    m_what = kVerbs[cause] + m_path + ": " + m_reason;
}

namespace {

constexpr const char* kInUse = "The file is in use";

} // namespace

CFileException CFileException::InUse(std::string path)
{
    return CFileException(openError, std::move(path), std::string(kInUse));
}

bool CFileException::IsInUse() const
{
    // InUse sets no number, so a system error whose text happened to read the same is not taken
    // for this refusal.
    return m_cause == openError && m_error == 0 && m_reason == kInUse;
}

CFileException CFileException::Changed(std::string path)
{
    return CFileException(changedError, std::move(path), std::string());
}

CFileException CFileException::SameFile(std::string path, const std::string& other)
{
    return CFileException(openError, std::move(path), "It is the same file as " + other);
}

std::size_t CFile::Read(void* buffer, std::size_t count)
{
    // Asked before the system is, so an injected failure reads nothing and leaves the file's
    // position where it was.
    if (const int fault = TakeFileFault(FileCall::Read))
        throw CFileException(CFileException::readError, m_path, fault);
    return ReadFully(buffer, count);
}

void CFile::Write(const void* buffer, std::size_t count)
{
    // A nonzero fault throws before any byte of this call is written.
    if (const int fault = TakeFileFault(FileCall::Write))
        throw CFileException(CFileException::writeError, m_path, fault);
    WriteFully(buffer, count);
}
