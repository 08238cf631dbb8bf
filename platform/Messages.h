// Stands in for the window system's message plumbing: window handles,
// SendMessage, thread message queues (PostThreadMessage, PeekMessage) and
// worker threads started the way AfxBeginThread starts them.
//
// Every thread gets an id and a queue on first use. A message sent to a window
// owned by another thread waits in that thread's queue until the owner
// dispatches it (from PeekMessage, DispatchSentMessages or its wake hook), and
// the sender waits until then, or until the window is gone.
//
// On Windows the system's own message plumbing does all of this: a handle is
// a message-only window, and the sends, posts and peeks are the real ones.
#pragma once

#include <functional>

#ifdef _WIN32
// The system's own types, constants, SendMessage, PostThreadMessage,
// PeekMessage and GetCurrentThreadId.
#include "platform/win32/Windows.h"
#else
#include <cstdint>

using UINT = unsigned int;
using DWORD = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using HWND = std::uintptr_t;

constexpr UINT WM_USER = 0x0400;
constexpr UINT PM_REMOVE = 0x0001;

struct MSG {
    HWND hwnd = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};
#endif

// Receives the messages sent to one window handle.
class CMessageTarget {
public:
    CMessageTarget() = default;
    CMessageTarget(const CMessageTarget&) = delete;
    CMessageTarget& operator=(const CMessageTarget&) = delete;
    virtual ~CMessageTarget();

    // Gives this object a handle owned by the calling thread.
    HWND CreateHandle();
    // Takes the handle away; senders waiting on it return 0 at once.
    void DestroyHandle();
    HWND GetSafeHwnd() const { return m_hWnd; }

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) = 0;

private:
    HWND m_hWnd = 0;
};

#ifndef _WIN32
DWORD GetCurrentThreadId();

// Synchronous: the handler has run (or the window is gone) when this returns.
LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// Fails, returning false, when no thread with that id is running.
bool PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);

// Dispatches messages sent to this thread's windows, then removes at most one
// posted message. Only an unfiltered PM_REMOVE peek is supported.
bool PeekMessage(MSG* msg, HWND hWnd, UINT filterMin, UINT filterMax, UINT removeFlags);
#endif

// Runs the handlers of every message waiting to be sent to this thread's windows.
void DispatchSentMessages();

// Called, from the sending thread, whenever a message is queued for this
// thread's windows; a UI toolkit uses it to schedule DispatchSentMessages.
void SetSentMessageWakeHook(std::function<void()> wake);

// Starts proc on a new detached thread that has its own queue from the start,
// so a message may be posted to the returned id at once. Returns 0 on failure.
DWORD AfxBeginThread(std::function<unsigned()> proc);
