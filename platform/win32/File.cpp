#include "platform/File.h"

#include "platform/FileFaults.h"
#include "platform/Path.h"
#include "platform/SystemError.h"
#include "platform/win32/Unicode.h"
#include "platform/win32/Windows.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace {

HANDLE OpenHandle(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags)
{
    return ::CreateFileW(SystemPath(path).c_str(), access, share, nullptr, disposition, flags, nullptr);
}

int LastError()
{
    return static_cast<int>(::GetLastError());
}

// The path the system resolves an open file to, in its own form; empty when
// it will not say.
std::string FinalPath(HANDLE handle)
{
    constexpr DWORD kFlags = FILE_NAME_NORMALIZED | VOLUME_NAME_NT;
    const DWORD size = ::GetFinalPathNameByHandleW(handle, nullptr, 0, kFlags);
    if (size == 0)
        return {};
    std::wstring path(size, L'\0');
    const DWORD length = ::GetFinalPathNameByHandleW(handle, path.data(), size, kFlags);
    if (length == 0 || length >= size)
        return {};
    path.resize(length);
    return Narrow(path);
}

// File systems whose file numbers repeat across files.
bool NumbersRepeat(HANDLE handle)
{
    wchar_t name[MAX_PATH + 1] = {};
    if (!::GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr, nullptr, name, MAX_PATH + 1))
        return false;
    return std::wstring_view(name) == L"VBoxSharedFolderFS";
}

// The volume and the file's number; where the number tells nothing (0, as
// some redirectors give every file, or a file system known to repeat them),
// the final path of the open file as well.
FileIdentity IdentityOf(HANDLE handle, const BY_HANDLE_FILE_INFORMATION& info)
{
    FileIdentity identity{
        info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow, {}};
    if (FileNumbersHidden())
        identity.inode = 0;
    if (identity.inode == 0 || NumbersRepeat(handle))
        identity.finalPath = FinalPath(handle);
    return identity;
}

int FlushHandle(HANDLE handle)
{
    if (const int fault = TakeFileFault(FileCall::Flush))
        return fault;
    return ::FlushFileBuffers(handle) ? 0 : LastError();
}

// Each call of ReadFile and WriteFile takes at most this many bytes.
DWORD Chunk(std::size_t count)
{
    return static_cast<DWORD>(std::min<std::size_t>(count, std::numeric_limits<DWORD>::max()));
}

} // namespace

std::string SystemErrorText(int error)
{
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0)
        return "Error " + std::to_string(static_cast<DWORD>(error));
    std::wstring reason(text, length);
    ::LocalFree(text);
    // The system ends its sentences with a period and a line break; the
    // program's messages put the reason on a line of its own, as on POSIX.
    while (!reason.empty() && (reason.back() == L'\r' || reason.back() == L'\n' || reason.back() == L' '
                               || reason.back() == L'.'))
        reason.pop_back();
    return Narrow(reason);
}

CFile::~CFile()
{
    if (m_handle != nullptr)
        ::CloseHandle(m_handle);
}

bool CFile::Open(const std::string& path, unsigned flags, CFileException* pError)
{
    if (m_handle != nullptr)
        return false;
    const auto refuse = [&](auto reason) {
        if (pError)
            *pError = CFileException(CFileException::openError, path, reason);
        return false;
    };
    const bool writing = (flags & modeWrite) != 0;
    if (const int fault = TakeFileFault(FileCall::Open))
        return refuse(fault);
    // Share mode 0 is the exclusive open: the system checks it against every
    // other open of the file as this one is made, and refuses either way.
    // Never CREATE_ALWAYS: emptying waits until the open is ours.
    const int lockFault = TakeFileFault(FileCall::Lock);
    const DWORD disposition = writing && (flags & modeCreate) ? OPEN_ALWAYS : OPEN_EXISTING;
    const HANDLE handle = lockFault != 0 ? INVALID_HANDLE_VALUE
                                         : OpenHandle(path, writing ? GENERIC_WRITE : GENERIC_READ, 0, disposition,
                                                      FILE_ATTRIBUTE_NORMAL | (writing ? 0 : FILE_FLAG_SEQUENTIAL_SCAN));
    if (handle == INVALID_HANDLE_VALUE) {
        const int error = lockFault != 0 ? lockFault : LastError();
        if (error == ERROR_SHARING_VIOLATION) {
            if (pError)
                *pError = CFileException::InUse(path);
            return false;
        }
        // A folder is refused as access denied, and a pipe whose every
        // instance is taken as busy: say what they are.
        if ((error == ERROR_ACCESS_DENIED && IsFolder(path)) || error == ERROR_PIPE_BUSY)
            return refuse(kNotRegularFile);
        return refuse(error);
    }

    const auto fail = [&](auto reason) {
        ::CloseHandle(handle);
        return refuse(reason);
    };
    // Pipes, consoles and devices such as NUL are not files of the disk.
    if (::GetFileType(handle) != FILE_TYPE_DISK)
        return fail(kNotRegularFile);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info))
        return fail(LastError());
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return fail(kNotRegularFile);
    const bool empty = writing && (flags & modeCreate) && !(flags & modeNoTruncate);
    if (empty && !::SetEndOfFile(handle))
        return fail(LastError());
    m_handle = handle;
    m_unflushed = false;
    m_path = path;
    return true;
}

void CFile::ReadBlockByBlock() {}

void CFile::StreamUncached() {}

bool CFile::Duplicate(CFile& copy) const
{
    HANDLE handle = nullptr;
    const HANDLE process = ::GetCurrentProcess();
    if (!::DuplicateHandle(process, m_handle, process, &handle, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return false;
    copy.m_handle = handle;
    copy.m_unflushed = false;
    copy.m_path = m_path;
    return true;
}

std::size_t CFile::ReadFully(void* buffer, std::size_t count)
{
    auto* at = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        DWORD n = 0;
        if (!::ReadFile(m_handle, at + done, Chunk(count - done), &n, nullptr)) {
            const int error = LastError();
            if (error == ERROR_HANDLE_EOF)
                break;
            throw CFileException(CFileException::readError, m_path, error);
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

void CFile::WriteFully(const void* buffer, std::size_t count)
{
    m_unflushed = true;
    const auto* at = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        DWORD n = 0;
        if (!::WriteFile(m_handle, at + done, Chunk(count - done), &n, nullptr))
            throw CFileException(CFileException::writeError, m_path, LastError());
        if (n == 0)
            throw CFileException(CFileException::writeError, m_path, ERROR_DISK_FULL);
        done += n;
    }
}

std::size_t CFile::CopyTo(CFile& target, void* buffer, std::size_t count)
{
    if (const int fault = TakeFileFault(FileCall::Read))
        throw CFileException(CFileException::readError, m_path, fault);
    if (const int fault = TakeFileFault(FileCall::Write))
        throw CFileException(CFileException::writeError, target.m_path, fault);
    const std::size_t n = ReadFully(buffer, count);
    target.WriteFully(buffer, n);
    return n;
}

// The files are opened for sequential scanning: the system reads ahead of
// every read by itself.
void CFile::ReadAhead(std::size_t) {}

std::uint64_t CFile::GetLength() const
{
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(m_handle, &size))
        throw CFileException(CFileException::readError, m_path, LastError());
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::uint64_t CFile::GetPosition() const
{
    LARGE_INTEGER at{};
    if (!::SetFilePointerEx(m_handle, LARGE_INTEGER{}, &at, FILE_CURRENT))
        throw CFileException(CFileException::readError, m_path, LastError());
    return static_cast<std::uint64_t>(at.QuadPart);
}

std::uint64_t CFile::Seek(std::int64_t offset, SeekPosition from)
{
    static constexpr DWORD kMethods[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
    LARGE_INTEGER distance{};
    distance.QuadPart = offset;
    LARGE_INTEGER at{};
    if (!::SetFilePointerEx(m_handle, distance, &at, kMethods[from]))
        throw CFileException(CFileException::readError, m_path, LastError());
    return static_cast<std::uint64_t>(at.QuadPart);
}

void CFile::SetLength(std::uint64_t length)
{
    m_unflushed = true;
    // The end of the file is set where the file pointer is; the pointer then
    // goes back to where it was, as a truncate leaves it.
    LARGE_INTEGER at{};
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(length);
    if (!::SetFilePointerEx(m_handle, LARGE_INTEGER{}, &at, FILE_CURRENT)
        || !::SetFilePointerEx(m_handle, end, nullptr, FILE_BEGIN) || !::SetEndOfFile(m_handle)
        || !::SetFilePointerEx(m_handle, at, nullptr, FILE_BEGIN))
        throw CFileException(CFileException::writeError, m_path, LastError());
}

FileIdentity CFile::GetIdentity() const
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(m_handle, &info))
        throw CFileException(CFileException::readError, m_path, LastError());
    return IdentityOf(m_handle, info);
}

// The system flushes a file in one call, which cannot be interrupted: the
// request to stop is heard before it.
bool CFile::Flush(const StopRequest& stop)
{
    if (stop && stop())
        return false;
    StartFlush();
    return true;
}

// Through the handle that wrote the file: a reopen for writing would be
// refused while another program reads it.
void CFile::StartFlush()
{
    if (const int error = FlushHandle(m_handle))
        throw CFileException(CFileException::writeError, m_path, error);
    m_unflushed = false;
}

void CFile::Close()
{
    if (m_handle == nullptr)
        return;
    const HANDLE handle = m_handle;
    m_handle = nullptr;
    const int fault = TakeFileFault(FileCall::Close);
    const int error = !::CloseHandle(handle) ? LastError() : fault;
    // Unflushed bytes can be reported lost only here; flushed ones are safe.
    if (error != 0 && m_unflushed)
        throw CFileException(CFileException::writeError, m_path, error);
}

void CFile::Abort()
{
    if (m_handle != nullptr)
        ::CloseHandle(m_handle);
    m_handle = nullptr;
}

bool GetFileIdentity(const std::string& path, FileIdentity& identity)
{
    // Asking for no access at all: an open that holds the file exclusively
    // does not keep this one out.
    const HANDLE handle = OpenHandle(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(handle, &info);
    if (known)
        identity = IdentityOf(handle, info);
    ::CloseHandle(handle);
    return known;
}

bool FlushFiles(const std::vector<std::string>&, const StopRequest&)
{
    // Each file was flushed whole through its own handle before it was
    // closed (StartFlush), and a name is on the disk with its folder's
    // journal: nothing is left to wait for.
    return true;
}
