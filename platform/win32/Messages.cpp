#include "platform/Messages.h"

#include "platform/FileFaults.h"
#include "platform/win32/MessageTarget.h"

#include <process.h>

namespace {

// The window the next CreateHandle on this thread takes instead of making one.
thread_local HWND t_attaching = nullptr;

constexpr wchar_t kClassName[] = L"PartwrightMessageTarget";

// Every message sent to the window, once it belongs to its object, goes to
// the object's WindowProc; those of its making and unmaking do not.
LRESULT CALLBACK TargetProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* target = reinterpret_cast<CMessageTarget*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    if (target == nullptr)
        return ::DefWindowProcW(hWnd, message, wParam, lParam);
    return target->WindowProc(message, wParam, lParam);
}

HINSTANCE ThisModule()
{
    return ::GetModuleHandleW(nullptr);
}

ATOM TargetClass()
{
    static const ATOM atom = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = TargetProc;
        windowClass.hInstance = ThisModule();
        windowClass.lpszClassName = kClassName;
        return ::RegisterClassExW(&windowClass);
    }();
    return atom;
}

struct ThreadStart {
    std::function<unsigned()> proc;
    HANDLE queueReady;
};

unsigned __stdcall RunThread(void* param)
{
    ThreadStart* start = static_cast<ThreadStart*>(param);
    std::function<unsigned()> proc = std::move(start->proc);
    // A thread has a queue only once it asks for a message: ask before the
    // starter returns, so that a post to the new id never fails.
    MSG msg;
    ::PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    ::SetEvent(start->queueReady);
    return proc();
}

bool IsMessageOnlyWindow(HWND window)
{
    return ::GetClassWord(window, GCW_ATOM) == TargetClass();
}

} // namespace

CMessageTarget::~CMessageTarget()
{
    DestroyHandle();
}

HWND AttachHandle(CMessageTarget& target, HWND window)
{
    t_attaching = window;
    const HWND handle = target.CreateHandle();
    t_attaching = nullptr;
    return handle;
}

HWND CMessageTarget::CreateHandle()
{
    if (m_hWnd != nullptr)
        return m_hWnd;
    if (t_attaching != nullptr) {
        // A window of its own, whose procedure passes the messages on.
        m_hWnd = t_attaching;
        return m_hWnd;
    }
    // A message-only window: no frame, no broadcasts, owned by this thread.
    m_hWnd = ::CreateWindowExW(0, MAKEINTATOM(TargetClass()), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               ThisModule(), nullptr);
    if (m_hWnd != nullptr)
        ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return m_hWnd;
}

void CMessageTarget::DestroyHandle()
{
    if (m_hWnd == nullptr)
        return;
    // An attached window belongs to whoever made it; only the object lets go of it.
    if (IsMessageOnlyWindow(m_hWnd)) {
        ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
        ::DestroyWindow(m_hWnd);
    }
    m_hWnd = nullptr;
}

void DispatchSentMessages()
{
    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

// The system wakes a thread for the messages sent to it by itself.
void SetSentMessageWakeHook(std::function<void()>) {}

DWORD AfxBeginThread(std::function<unsigned()> proc)
{
    if (TakeFileFault(ResourceCall::Thread) != 0)
        return 0;
    ThreadStart start{std::move(proc), ::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    if (start.queueReady == nullptr)
        return 0;
    unsigned id = 0;
    const auto thread = reinterpret_cast<HANDLE>(::_beginthreadex(nullptr, 0, RunThread, &start, 0, &id));
    if (thread != nullptr) {
        ::WaitForSingleObject(start.queueReady, INFINITE);
        ::CloseHandle(thread);
    }
    ::CloseHandle(start.queueReady);
    return thread != nullptr ? id : 0;
}
