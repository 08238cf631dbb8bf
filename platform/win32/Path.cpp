#include "platform/Path.h"

#include "platform/FileFaults.h"
#include "platform/win32/Unicode.h"
#include "platform/win32/Windows.h"

std::wstring SystemPath(const std::string& path)
{
    const std::wstring wide = Widen(path);
    if (wide.empty() || wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\"))
        return wide;
    const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return wide;
    std::wstring full(size, L'\0');
    full.resize(::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr));
    if (full.starts_with(L"\\\\.\\") || full.starts_with(L"\\\\?\\"))
        return full;
    if (full.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::string ProgramPath(const std::wstring& path)
{
    return ShownPath(Narrow(path));
}

bool IsFolder(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesW(SystemPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

PathEntry EntryAt(const std::string& path)
{
    // Opened for nothing but its attributes, the way the file layer opens: a
    // link leads to its target, and an exclusive open elsewhere keeps none out.
    const HANDLE handle = ::CreateFileW(SystemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(handle, &info);
    const DWORD type = ::GetFileType(handle);
    ::CloseHandle(handle);
    if (!known)
        return {};
    // In 100 ns since 1601.
    const auto modified = static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32)
                                                    | info.ftLastWriteTime.dwLowDateTime);
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return {PathEntry::Folder, 0, modified};
    if (type != FILE_TYPE_DISK)
        return {PathEntry::Other, 0, modified};
    return {PathEntry::File, (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow, modified};
}

bool AnythingAt(const std::string& path)
{
    // The entry itself, opened for nothing: a symbolic link or a junction is
    // not followed, so it is found whether or not its target is there.
    const HANDLE handle = ::CreateFileW(SystemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        ::CloseHandle(handle);
        return true;
    }
    const DWORD error = ::GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

bool FreeForNewFile(const std::string& path)
{
    if (AnythingAt(path))
        return false;
    // Wine opens a Unix link only through to its target, and leaves one whose
    // target is gone out of every listing of its folder, where a new file
    // would be written through it. It makes a new file as Unix does, refused
    // wherever the name is taken, a link of any kind included: a file made
    // here, and gone again as it is closed, tells that nothing was. A folder
    // that refuses new files cannot tell, and what the open found stands.
    if (!UnderWine())
        return true;
    const HANDLE made = ::CreateFileW(SystemPath(path).c_str(), DELETE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT,
                                      nullptr);
    if (made != INVALID_HANDLE_VALUE) {
        ::CloseHandle(made);
        return true;
    }
    return ::GetLastError() != ERROR_FILE_EXISTS;
}

namespace {

// A volume's root as the volume calls take it: without the long-path prefix,
// which not every one of them understands.
std::wstring PlainRoot(const std::wstring& root)
{
    if (root.starts_with(L"\\\\?\\UNC\\"))
        return L"\\\\" + root.substr(8);
    if (root.starts_with(L"\\\\?\\") && root.size() > 5 && root[5] == L':')
        return root.substr(4);
    return root;
}

} // namespace

bool RoomAt(const std::string& folder, VolumeRoom& room)
{
    std::wstring path = SystemPath(folder);
    if (!path.ends_with(L'\\'))
        path += L'\\';
    ULARGE_INTEGER available{}, total{}, free{};
    if (!::GetDiskFreeSpaceExW(path.c_str(), &available, &total, &free))
        return false;
    room.freeBytes = LimitedFreeSpace(available.QuadPart);
    std::wstring root(path.size() + 1, L'\0');
    root = ::GetVolumePathNameW(path.c_str(), root.data(), static_cast<DWORD>(root.size())) ? PlainRoot(root.c_str())
                                                                                            : std::wstring();
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
    if (!root.empty()
        && ::GetDiskFreeSpaceW(root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters))
        room.allocationUnit = std::max<std::uint64_t>(std::uint64_t{sectorsPerCluster} * bytesPerSector, 1);
    wchar_t type[MAX_PATH + 1] = L"FAT32";
    // FAT and FAT32: a file's length is a 32-bit field of its entry.
    if (FatPretended()
        || (!root.empty() && ::GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, nullptr, type, MAX_PATH + 1)
            && (::lstrcmpiW(type, L"FAT32") == 0 || ::lstrcmpiW(type, L"FAT") == 0))) {
        room.largestFile = 0xFFFFFFFF;
        room.fileSystem = Narrow(type);
    }
    return true;
}

namespace {

FolderItem::Kind KindOf(DWORD attributes)
{
    // A symbolic link, a junction or any other reparse point is a link: the
    // walk never goes through one.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return FolderItem::Link;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FolderItem::Folder : FolderItem::File;
}

} // namespace

std::vector<FolderItem> ListFolder(const std::string& folder)
{
    const auto refuse = [&](DWORD error) {
        return CFileException(CFileException::openError, folder, static_cast<int>(error));
    };
    std::wstring pattern = SystemPath(folder);
    if (!pattern.ends_with(L'\\'))
        pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                             FIND_FIRST_EX_LARGE_FETCH);
    std::vector<FolderItem> items;
    if (search == INVALID_HANDLE_VALUE) {
        // A folder with nothing in it, not even "." (a drive's root).
        if (const DWORD error = ::GetLastError(); error != ERROR_FILE_NOT_FOUND)
            throw refuse(error);
        return items;
    }
    DWORD error = ERROR_NO_MORE_FILES;
    do {
        const std::wstring_view name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        FolderItem item{Narrow(found.cFileName), KindOf(found.dwFileAttributes)};
        if (item.kind == FolderItem::File)
            item.size = (std::uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
        items.push_back(std::move(item));
    } while (::FindNextFileW(search, &found) || (error = ::GetLastError()) != ERROR_NO_MORE_FILES);
    ::FindClose(search);
    if (error != ERROR_NO_MORE_FILES)
        throw refuse(error);
    return items;
}

FolderItem ItemAt(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(SystemPath(path).c_str(), GetFileExInfoStandard, &data))
        throw CFileException(CFileException::openError, path, static_cast<int>(::GetLastError()));
    const std::size_t end = path.find_last_not_of(PATH_SEPARATORS);
    const std::size_t cut = path.find_last_of(PATH_SEPARATORS, end);
    FolderItem item{cut == std::string::npos ? path.substr(0, end + 1) : path.substr(cut + 1, end - cut),
                    KindOf(data.dwFileAttributes)};
    if (item.kind == FolderItem::File)
        item.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    return item;
}
