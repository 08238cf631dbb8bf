#include "platform/Shell.h"

#include "platform/Dialog.h"
#include "platform/MessageBox.h"
#include "platform/Path.h"
#include "platform/win32/DialogWindow.h"
#include "platform/win32/Unicode.h"

#include <commctrl.h>
#include <commdlg.h>
#include <objbase.h>
#include <shellapi.h>
#include <shobjidl.h>

// The program's own, which takes UTF-8 text.
#undef ShellExecute

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

HWND OwnerWindow(CDialog* owner)
{
    return owner != nullptr && owner->GetWindow() != nullptr ? owner->GetWindow()->hwnd : nullptr;
}

// "label|pattern|...||" as the system's list of pairs, each part ended by a
// null and the list by another; an empty pattern lists every file.
std::wstring SystemFilter(const std::string& filter)
{
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        const std::size_t bar = filter.find('|', start);
        parts.push_back(filter.substr(start, bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    std::wstring result;
    for (std::size_t i = 0; i + 1 < parts.size() && !parts[i].empty(); i += 2) {
        result += Widen(parts[i]) + L'\0';
        result += (parts[i + 1].empty() ? std::wstring(L"*") : Widen(parts[i + 1])) + L'\0';
    }
    return result + L'\0';
}

// Runs the system's file chooser, to open or to save (then opened at start);
// the names chosen, none when cancelled.
std::vector<std::string> RunFileChooser(CDialog* owner, const std::string& title, const std::string& filter,
                                        DWORD flags, bool save = false, const std::string& start = {})
{
    const std::wstring wideTitle = Widen(title);
    const std::wstring wideFilter = SystemFilter(filter);
    // Room for many names chosen at once.
    std::wstring buffer(32 * 1024, L'\0');
    const std::wstring offered = Widen(ShownPath(start));
    offered.copy(buffer.data(), std::min(offered.size(), buffer.size() - 1));
    OPENFILENAMEW chooser{};
    chooser.lStructSize = sizeof chooser;
    chooser.hwndOwner = OwnerWindow(owner);
    chooser.lpstrFilter = wideFilter.c_str();
    chooser.nFilterIndex = 1;
    chooser.lpstrFile = buffer.data();
    chooser.nMaxFile = static_cast<DWORD>(buffer.size());
    chooser.lpstrTitle = wideTitle.empty() ? nullptr : wideTitle.c_str();
    // A dotfile, or a hidden file, is a file like any other.
    chooser.Flags = flags | OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_FORCESHOWHIDDEN;
    if (!(save ? ::GetSaveFileNameW(&chooser) : ::GetOpenFileNameW(&chooser)))
        return {};
    // One name is a whole path; several are the folder, then each name in it.
    std::vector<std::wstring> names;
    for (const wchar_t* name = buffer.c_str(); *name != L'\0'; name += std::wcslen(name) + 1)
        names.emplace_back(name);
    std::vector<std::string> paths;
    if (names.size() == 1)
        paths.push_back(ProgramPath(names.front()));
    for (std::size_t i = 1; i < names.size(); ++i)
        paths.push_back(ProgramPath(names.front() + L'\\' + names[i]));
    return paths;
}

} // namespace

void InitPlatform(char*)
{
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_UPDOWN_CLASS};
    ::InitCommonControlsEx(&controls);
    SetMessageBoxPresenter(PresentSystemMessageBox);
}

std::vector<std::string> ProgramArguments(int, char*[])
{
    // The narrow arguments are in the system's code page, which cannot name
    // every file: the wide command line can.
    int count = 0;
    wchar_t** const arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> result;
    for (int i = 1; arguments != nullptr && i < count; ++i)
        result.push_back(Narrow(arguments[i]));
    ::LocalFree(arguments);
    return result;
}

std::string GivenFilePath(const std::string& name)
{
    const std::wstring wide = Widen(name);
    const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return name;
    std::wstring full(size, L'\0');
    full.resize(::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr));
    return ProgramPath(full);
}

void PrintText(const std::string& text, Stream stream)
{
    // A windowed program started from a console has no output of its own
    // unless it was redirected: it borrows that console's.
    const DWORD handle = stream == Stream::Error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
    HANDLE output = ::GetStdHandle(handle);
    if ((output == nullptr || output == INVALID_HANDLE_VALUE) && ::AttachConsole(ATTACH_PARENT_PROCESS))
        output = ::GetStdHandle(handle);
    if (output == nullptr || output == INVALID_HANDLE_VALUE)
        return;
    DWORD mode = 0;
    DWORD written = 0;
    if (::GetConsoleMode(output, &mode)) {
        const std::wstring wide = Widen(text);
        ::WriteConsoleW(output, wide.c_str(), static_cast<DWORD>(wide.size()), &written, nullptr);
    } else {
        ::WriteFile(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
}

bool DisplayAvailable()
{
    // Every Windows session has a desktop to show windows on.
    return true;
}

void ExitProgram(int code)
{
    // Nobody answers from now on: a worker's box is a Cancel.
    SetMessageBoxPresenter({});
    std::fflush(nullptr);
    std::_Exit(code);
}

bool ChooseOpenFile(CDialog* owner, const std::string& title, const std::string& filter, std::string& path,
                    bool mustExist)
{
    const std::vector<std::string> paths =
        RunFileChooser(owner, title, filter, mustExist ? OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST : OFN_PATHMUSTEXIST);
    if (paths.empty())
        return false;
    path = paths.front();
    return true;
}

bool ChooseOpenFiles(CDialog* owner, const std::string& title, const std::string& filter,
                     std::vector<std::string>& paths)
{
    paths = RunFileChooser(owner, title, filter, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
    return !paths.empty();
}

bool ChooseFolder(CDialog* owner, const std::string& title, std::string& path)
{
    // The chooser is a COM object: this thread joins a single-threaded
    // apartment for as long as it runs.
    const HRESULT joined = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    IFileOpenDialog* chooser = nullptr;
    bool chosen = false;
    if (SUCCEEDED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&chooser)))) {
        FILEOPENDIALOGOPTIONS options = 0;
        chooser->GetOptions(&options);
        chooser->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_FORCESHOWHIDDEN);
        if (!title.empty())
            chooser->SetTitle(Widen(title).c_str());
        IShellItem* folder = nullptr;
        if (SUCCEEDED(chooser->Show(OwnerWindow(owner))) && SUCCEEDED(chooser->GetResult(&folder))) {
            wchar_t* name = nullptr;
            if (SUCCEEDED(folder->GetDisplayName(SIGDN_FILESYSPATH, &name))) {
                path = ProgramPath(name);
                chosen = true;
                ::CoTaskMemFree(name);
            }
            folder->Release();
        }
        chooser->Release();
    }
    if (SUCCEEDED(joined))
        ::CoUninitialize();
    return chosen;
}

bool ChooseSaveFile(CDialog* owner, const std::string& title, const std::string& filter, std::string& path)
{
    // No question of the chooser's own before a file is replaced: the program asks.
    const std::vector<std::string> paths = RunFileChooser(owner, title, filter, OFN_PATHMUSTEXIST, true, path);
    path = paths.empty() ? std::string() : paths.front();
    return !paths.empty();
}

void CopyToClipboard(const std::string& text)
{
    // Opened without a window, the clipboard would take no data after it is emptied.
    const HWND owner = TopModalWindow() != nullptr ? TopModalWindow() : ::GetActiveWindow();
    if (owner == nullptr || !::OpenClipboard(owner))
        return;
    ::EmptyClipboard();
    const std::wstring wide = Widen(text);
    const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
    // Once handed over, the memory is the clipboard's.
    if (const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (void* const data = ::GlobalLock(memory)) {
            std::memcpy(data, wide.c_str(), bytes);
            ::GlobalUnlock(memory);
            if (::SetClipboardData(CF_UNICODETEXT, memory) == nullptr)
                ::GlobalFree(memory);
        } else {
            ::GlobalFree(memory);
        }
    }
    ::CloseClipboard();
}

void ShellExecute(const std::string& text)
{
    ::ShellExecuteW(nullptr, L"open", Widen(text).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void SetClassCursor(bool hand)
{
    const HCURSOR cursor = ::LoadCursorW(nullptr, hand ? IDC_HAND : IDC_ARROW);
    // Every dialog of the program is of the system's one dialog class.
    if (const HWND window = TopModalWindow())
        ::SetClassLongPtrW(window, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor));
    ::SetCursor(cursor);
}

// From the string table, where the class library keeps it.
std::string ProgramName()
{
    constexpr UINT kAppTitle = 0xE000;
    const wchar_t* text = nullptr;
    // With no buffer the system hands out a pointer to the resource itself.
    const int length = ::LoadStringW(::GetModuleHandleW(nullptr), kAppTitle, reinterpret_cast<LPWSTR>(&text), 0);
    return length > 0 ? Narrow(std::wstring(text, static_cast<std::size_t>(length))) : std::string();
}
