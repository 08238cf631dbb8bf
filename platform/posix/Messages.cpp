/*
 * Carries messages between threads through one process-wide registry of thread queues and window
 * handles, guarded by a single mutex. A send to a window of the calling thread is a direct call; a
 * send to another thread's window is queued there, and the sender blocks until the owner runs
 * DispatchSentMessages, which PeekMessage does first. Posted messages are only queued, and nobody
 * waits for them. A thread gets its id and queue on its first GetCurrentThreadId, or from
 * AfxBeginThread before it runs, and loses both when it ends.
 */
#include "platform/Messages.h"

#include "platform/FileFaults.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace {

// Shared by the blocked sender and the owner's queue; done and result are written and read under
// the registry's mutex.
struct PendingSend {
    MSG msg;
    bool done = false;
    LRESULT result = 0;
};

struct ThreadQueue {
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<PendingSend>> sent;
    // Called on the sender's thread, after a send has been queued for this one.
    std::function<void()> wake;
};

struct WindowEntry {
    CMessageTarget* target;
    DWORD owner;
};

class Registry {
public:
    // Never destroyed: detached workers may still send while the process exits.
    static Registry& Get()
    {
        static Registry* registry = new Registry;
        return *registry;
    }

    std::mutex mutex;
    // One condition serves all senders: every completion wakes them all, and each checks its own
    // done flag.
    std::condition_variable sendDone;
    std::unordered_map<DWORD, ThreadQueue> queues;
    std::unordered_map<HWND, WindowEntry> windows;

    DWORD StartThread()
    {
        const DWORD id = m_nextThreadId++;
        std::lock_guard lock(mutex);
        queues.try_emplace(id);
        return id;
    }

    // Answers the sends still queued with 0, since no thread is left to dispatch them and their
    // senders would wait forever. The windows go under the same lock, so no later send can find
    // one of them.
    void EndThread(DWORD id)
    {
        std::lock_guard lock(mutex);
        std::erase_if(windows, [id](const auto& entry) { return entry.second.owner == id; });
        auto queue = queues.find(id);
        if (queue == queues.end())
            return;
        for (auto& send : queue->second.sent)
            Complete(*send, 0);
        queues.erase(queue);
    }

    HWND NextHandle() { return m_nextHandle++; }

    // Caller holds the mutex.
    void Complete(PendingSend& send, LRESULT result)
    {
        send.result = result;
        send.done = true;
        sendDone.notify_all();
    }

private:
    // Both counters start at 1 because 0 means "no thread" and "no window".
    std::atomic<DWORD> m_nextThreadId{1};
    std::atomic<HWND> m_nextHandle{1};
};

// Gives the thread's id back, with its queue and windows, when the thread ends.
struct ThreadSlot {
    DWORD id = 0;
    ~ThreadSlot()
    {
        if (id != 0)
            Registry::Get().EndThread(id);
    }
};

thread_local ThreadSlot t_thread;

} // namespace

DWORD GetCurrentThreadId()
{
    if (t_thread.id == 0)
        t_thread.id = Registry::Get().StartThread();
    return t_thread.id;
}

CMessageTarget::~CMessageTarget()
{
    DestroyHandle();
}

HWND CMessageTarget::CreateHandle()
{
    if (m_hWnd != 0)
        return m_hWnd;
    // Must come before the lock: a thread's first call registers it, which takes the same
    // non-recursive mutex.
    const DWORD owner = GetCurrentThreadId();
    auto& registry = Registry::Get();
    std::lock_guard lock(registry.mutex);
    m_hWnd = registry.NextHandle();
    registry.windows.emplace(m_hWnd, WindowEntry{this, owner});
    return m_hWnd;
}

void CMessageTarget::DestroyHandle()
{
    if (m_hWnd == 0)
        return;
    auto& registry = Registry::Get();
    std::lock_guard lock(registry.mutex);
    auto window = registry.windows.find(m_hWnd);
    if (window != registry.windows.end()) {
        auto queue = registry.queues.find(window->second.owner);
        if (queue != registry.queues.end()) {
            // Sends still queued for this window are answered with 0 as they are removed, so their
            // senders wake up.
            std::erase_if(queue->second.sent, [&](const auto& send) {
                if (send->msg.hwnd != m_hWnd)
                    return false;
                registry.Complete(*send, 0);
                return true;
            });
        }
        registry.windows.erase(window);
    }
    m_hWnd = 0;
}

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const DWORD self = GetCurrentThreadId();
    auto& registry = Registry::Get();
    std::unique_lock lock(registry.mutex);
    auto window = registry.windows.find(hWnd);
    if (window == registry.windows.end())
        return 0;
    // A thread cannot wait for itself, so its own window is called directly. The lock is released
    // first because WindowProc may send messages or create handles.
    if (window->second.owner == self) {
        CMessageTarget* target = window->second.target;
        lock.unlock();
        return target->WindowProc(message, wParam, lParam);
    }
    auto queue = registry.queues.find(window->second.owner);
    if (queue == registry.queues.end())
        return 0;

    auto send = std::make_shared<PendingSend>();
    send->msg = MSG{hWnd, message, wParam, lParam};
    queue->second.sent.push_back(send);
    // The hook is copied under the lock but called without it, so it may use these functions
    // itself. If the owner answers before the wait begins, the predicate already finds done set
    // and the wait returns at once.
    const std::function<void()> wake = queue->second.wake;
    if (wake) {
        lock.unlock();
        wake();
        lock.lock();
    }
    registry.sendDone.wait(lock, [&] { return send->done; });
    return send->result;
}

void DispatchSentMessages()
{
    const DWORD self = GetCurrentThreadId();
    auto& registry = Registry::Get();
    std::unique_lock lock(registry.mutex);
    for (;;) {
        // Looked up anew on each round, because the lock is released while WindowProc runs and the
        // registry may change meanwhile.
        auto queue = registry.queues.find(self);
        if (queue == registry.queues.end() || queue->second.sent.empty())
            return;
        const std::shared_ptr<PendingSend> send = queue->second.sent.front();
        // Removed before WindowProc runs, so that a nested dispatch goes on with the next send
        // instead of repeating this one. A send whose window is gone is answered with 0.
        queue->second.sent.pop_front();

        LRESULT result = 0;
        auto window = registry.windows.find(send->msg.hwnd);
        if (window != registry.windows.end()) {
            CMessageTarget* target = window->second.target;
            lock.unlock();
            result = target->WindowProc(send->msg.message, send->msg.wParam, send->msg.lParam);
            lock.lock();
        }
        registry.Complete(*send, result);
    }
}

void SetSentMessageWakeHook(std::function<void()> wake)
{
    const DWORD self = GetCurrentThreadId();
    auto& registry = Registry::Get();
    std::lock_guard lock(registry.mutex);
    registry.queues[self].wake = std::move(wake);
}

// Fails for an id that is unknown or whose thread has ended. The wake hook is not called: the
// message waits for the thread's next PeekMessage.
bool PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto& registry = Registry::Get();
    std::lock_guard lock(registry.mutex);
    auto queue = registry.queues.find(threadId);
    if (queue == registry.queues.end())
        return false;
    queue->second.posted.push_back(MSG{0, message, wParam, lParam});
    return true;
}

// Takes the oldest posted message and always removes it; the window and filter arguments are
// ignored. Sent messages are answered even when nothing was posted.
bool PeekMessage(MSG* msg, HWND, UINT, UINT, UINT)
{
    DispatchSentMessages();
    const DWORD self = GetCurrentThreadId();
    auto& registry = Registry::Get();
    std::lock_guard lock(registry.mutex);
    auto& posted = registry.queues[self].posted;
    if (posted.empty())
        return false;
    *msg = posted.front();
    posted.pop_front();
    return true;
}

DWORD AfxBeginThread(std::function<unsigned()> proc)
{
    if (TakeFileFault(ResourceCall::Thread) != 0)
        return 0;
    // Registered before the thread starts, so the caller can post to the returned id at once.
    const DWORD id = Registry::Get().StartThread();
    try {
        std::thread([id, proc = std::move(proc)] {
            // Adopts the prepared id; otherwise GetCurrentThreadId would register a second one.
            // The slot then also ends this id when the thread exits.
            t_thread.id = id;
            proc();
        }).detach();
    } catch (const std::system_error&) {
        // No thread started, so no slot will remove the queue.
        Registry::Get().EndThread(id);
        return 0;
    }
    return id;
}
