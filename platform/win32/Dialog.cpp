#include "platform/Dialog.h"

#include "platform/win32/DialogWindow.h"
#include "platform/win32/MessageTarget.h"

#include "platform/win32/Unicode.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cwchar>

namespace {

// The dialogs now running modally, innermost last: a new one is modal over it.
std::vector<HWND> g_modalStack;

// The arrows report every press without moving: the dialog keeps the number.
// Between these bounds the system gives up as +1 and down as -1.
constexpr int kSpinLowest = 0;
constexpr int kSpinHighest = 100;

BOOL CALLBACK PrepareSpin(HWND child, LPARAM)
{
    wchar_t name[32] = {};
    ::GetClassNameW(child, name, static_cast<int>(std::size(name)));
    if (std::wcscmp(name, UPDOWN_CLASSW) == 0) {
        ::SendMessageW(child, UDM_SETRANGE32, kSpinLowest, kSpinHighest);
        ::SendMessageW(child, UDM_SETPOS32, 0, (kSpinLowest + kSpinHighest) / 2);
    }
    return TRUE;
}

HICON ProgramIcon(int widthMetric, int heightMetric)
{
    return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON,
                                           ::GetSystemMetrics(widthMetric), ::GetSystemMetrics(heightMetric),
                                           LR_SHARED));
}

// A result the dialog procedure hands back for a message it has handled.
INT_PTR Answer(HWND window, LRESULT result)
{
    ::SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
    return TRUE;
}

// The paths dropped, when they are what the control takes: one file, files,
// one folder, or files and folders, each of them there.
std::optional<std::vector<std::string>> DroppedPaths(HDROP drop, DropKind kind)
{
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    if (count == 0 || (kind != DropKind::Files && kind != DropKind::Paths && count != 1))
        return std::nullopt;
    std::vector<std::string> paths;
    for (UINT i = 0; i < count; ++i) {
        std::wstring path(::DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        path.resize(::DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES
            || (kind != DropKind::Paths && ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != (kind == DropKind::Folder)))
            return std::nullopt;
        paths.push_back(ProgramPath(path));
    }
    return paths;
}

// The procedure of a control that takes dropped files, before its own.
LRESULT CALLBACK DropTargetProcedure(HWND item, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                     DWORD_PTR mapping)
{
    if (message == WM_NCDESTROY)
        ::RemoveWindowSubclass(item, DropTargetProcedure, 0);
    if (message != WM_DROPFILES)
        return ::DefSubclassProc(item, message, wParam, lParam);
    const auto drop = reinterpret_cast<HDROP>(wParam);
    const auto& [kind, handler] =
        *reinterpret_cast<const std::pair<DropKind, std::function<void(const std::vector<std::string>&)>>*>(mapping);
    const std::optional<std::vector<std::string>> paths = DroppedPaths(drop, kind);
    ::DragFinish(drop);
    if (paths)
        handler(*paths);
    return 0;
}

} // namespace

HWND TopModalWindow()
{
    return g_modalStack.empty() ? nullptr : g_modalStack.back();
}

CDialog::Window::~Window()
{
    if (hwnd != nullptr)
        ::DestroyWindow(hwnd);
    for (const HFONT font : fonts)
        ::DeleteObject(font);
}

INT_PTR CALLBACK CDialog::Window::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<CDialog*>(lParam);
        ::SetWindowLongPtrW(window, DWLP_USER, lParam);
        dialog->m_window->hwnd = window;
        return dialog->m_window->Initialize();
    }
    auto* dialog = reinterpret_cast<CDialog*>(::GetWindowLongPtrW(window, DWLP_USER));
    if (dialog == nullptr)
        return FALSE;
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(window, DWLP_USER, 0);
        std::erase(g_modalStack, window);
        dialog->DestroyHandle();
        dialog->m_window->hwnd = nullptr;
        return FALSE;
    }
    return dialog->m_window->Handle(message, wParam, lParam);
}

INT_PTR CDialog::Window::Initialize()
{
    // From now on the dialog's own window is the handle workers send to.
    AttachHandle(*m_owner, hwnd);
    if (modal)
        g_modalStack.push_back(hwnd);
    ::SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(ProgramIcon(SM_CXICON, SM_CYICON)));
    ::SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(ProgramIcon(SM_CXSMICON, SM_CYSMICON)));
    ::EnumChildWindows(hwnd, PrepareSpin, 0);
    // The system's drops tell only where they land, not before: a drop of
    // what the control does not take is ignored once made.
    for (const auto& [id, mapping] : m_owner->m_dropFiles) {
        if (const HWND item = Item(id)) {
            ::SetWindowSubclass(item, DropTargetProcedure, 0, reinterpret_cast<DWORD_PTR>(&mapping));
            ::DragAcceptFiles(item, TRUE);
        }
    }
    // TRUE lets the system focus the first control that takes the tab key.
    return m_owner->OnInitDialog() ? TRUE : FALSE;
}

void CDialog::Window::OnCommand(int id, int code)
{
    if (code == BN_CLICKED) {
        if (const auto handler = m_owner->m_clicked.find(id); handler != m_owner->m_clicked.end())
            handler->second();
        else if (id == IDOK)
            m_owner->OnOK();
        else if (id == IDCANCEL)
            m_owner->OnCancel();
    } else if (code == EN_CHANGE || code == CBN_SELCHANGE) {
        if (const auto handler = m_owner->m_changed.find(id); handler != m_owner->m_changed.end())
            handler->second();
    }
}

INT_PTR CDialog::Window::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (ended)
        return FALSE;
    CDialog& dialog = *m_owner;
    switch (message) {
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code != UDN_DELTAPOS)
            return FALSE;
        const auto* change = reinterpret_cast<const NMUPDOWN*>(lParam);
        const int id = static_cast<int>(header->idFrom);
        if (const auto handler = dialog.m_deltaPos.find(id); handler != dialog.m_deltaPos.end())
            handler->second(-change->iDelta);
        // Nonzero keeps the arrows where they are.
        return Answer(hwnd, TRUE);
    }
    case WM_CTLCOLORSTATIC: {
        if (!dialog.m_ctlColor)
            return FALSE;
        const std::optional<CColor> color = dialog.m_ctlColor(::GetDlgCtrlID(reinterpret_cast<HWND>(lParam)));
        if (!color)
            return FALSE;
        const auto context = reinterpret_cast<HDC>(wParam);
        ::SetTextColor(context, RGB(color->red, color->green, color->blue));
        ::SetBkMode(context, TRANSPARENT);
        return reinterpret_cast<INT_PTR>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_SYSCOMMAND:
        if (dialog.m_sysCommand)
            dialog.m_sysCommand(static_cast<UINT>(wParam));
        // The system's own commands (move, close, ...) still do what they do.
        return FALSE;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN: {
        const auto& handler = message == WM_MOUSEMOVE ? dialog.m_mouseMove : dialog.m_lButtonDown;
        if (!handler)
            return FALSE;
        const unsigned flags = static_cast<unsigned>(wParam) & (MK_LBUTTON | MK_RBUTTON | MK_SHIFT | MK_CONTROL | MK_MBUTTON);
        handler(flags, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return TRUE;
    }
    default:
        if (!dialog.m_messageMap.contains(message))
            return FALSE;
        return Answer(hwnd, dialog.WindowProc(message, wParam, lParam));
    }
}

CDialog::CDialog(int templateId) : m_templateId(templateId) {}

CDialog::~CDialog()
{
    DestroyHandle();
    delete m_window;
}

CDialog::Window* CDialog::GetWindow() const
{
    return m_window;
}

bool CDialog::Build()
{
    delete m_window;
    m_window = new Window(this);
    return true;
}

bool CDialog::Create()
{
    Build();
    // The window calls OnInitDialog while it is made.
    const HWND window = ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(m_templateId),
                                             TopModalWindow(), Window::Procedure, reinterpret_cast<LPARAM>(this));
    if (window == nullptr)
        return false;
    ::ShowWindow(window, SW_SHOW);
    return true;
}

int CDialog::DoModal()
{
    Build();
    m_window->modal = true;
    // Modal over the dialog below it only: boxes without an owner stay usable.
    const INT_PTR result = ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(m_templateId),
                                             TopModalWindow(), Window::Procedure, reinterpret_cast<LPARAM>(this));
    return result == -1 ? IDCANCEL : static_cast<int>(result);
}

void CDialog::EndDialog(int result)
{
    DestroyHandle();
    if (m_window == nullptr || m_window->hwnd == nullptr)
        return;
    m_window->ended = true;
    if (m_window->modal)
        ::EndDialog(m_window->hwnd, result);
    else
        ::ShowWindow(m_window->hwnd, SW_HIDE);
}
