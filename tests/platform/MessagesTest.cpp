/*
 * Checks the two ways a message travels between threads. A sent message runs the window's handler
 * on the thread that owns the window, and a sender on another thread waits until that owner calls
 * DispatchSentMessages or the window is gone. A posted message goes into a thread's queue and is
 * taken out with PeekMessage. The tests play the owner themselves, so a worker's send stays
 * blocked for as long as they choose not to pump.
 */
#include "platform/Messages.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace testing_support;
using namespace std::chrono_literals;

namespace {

constexpr UINT WM_TEST = WM_USER + 7;

// Runs this thread's sent messages until done() holds.
void PumpUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        // A timeout leaves this helper but not the test that called it, which goes on to its next
        // check.
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "timed out";
        DispatchSentMessages();
        std::this_thread::sleep_for(1ms);
    }
}

} // namespace

TEST(MessagesTest, SendFromTheOwnerThreadIsADirectCall)
{
    RecordingWindow window;
    DWORD handlerThread = 0;
    window.onMessage = [&](const Message&) { handlerThread = GetCurrentThreadId(); };
    SendMessage(window.GetSafeHwnd(), WM_TEST, 3, 4);
    // Handled before the send returned, with nothing pumped, on this thread.
    EXPECT_EQ(window.messages, (std::vector<Message>{{WM_TEST, 3, 4}}));
    EXPECT_EQ(handlerThread, GetCurrentThreadId());
}

TEST(MessagesTest, SendFromAWorkerWaitsForTheOwnerToHandleIt)
{
    RecordingWindow window;
    const HWND hWnd = window.GetSafeHwnd();
    std::atomic<bool> returned = false;
    ASSERT_NE(AfxBeginThread([&] {
                  SendMessage(hWnd, WM_TEST, 0, 1);
                  returned = true;
                  return 0u;
              }),
              0u);
    // Nothing is pumped during this pause, so a send that has returned by now did not wait. A
    // worker that starts late cannot fail the check.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(returned) << "the send returned before its handler ran";
    PumpUntil([&] { return returned.load(); });
    EXPECT_EQ(window.messages, (std::vector<Message>{{WM_TEST, 0, 1}}));
}

TEST(MessagesTest, SendToAGoneWindowReturnsAtOnceAlsoWhileWaiting)
{
    HWND gone = 0;
    {
        RecordingWindow window;
        gone = window.GetSafeHwnd();
    }
    EXPECT_EQ(SendMessage(gone, WM_TEST, 0, 0), 0);

    auto window = std::make_unique<RecordingWindow>();
    const HWND hWnd = window->GetSafeHwnd();
    auto sent = std::async(std::launch::async, [hWnd] { return SendMessage(hWnd, WM_TEST, 0, 0); });
    EXPECT_EQ(sent.wait_for(20ms), std::future_status::timeout);
    // Destroying the window must release the waiting sender with 0, though its message was never
    // dispatched.
    window.reset();
    ASSERT_EQ(sent.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(sent.get(), 0);
}

TEST(MessagesTest, PostedMessagesArePeekedOneAtATimeInOrder)
{
    // Takes out what earlier tests may have left on this thread, or the first peek could return
    // that instead.
    DrainThreadQueue();
    const DWORD self = GetCurrentThreadId();
    ASSERT_TRUE(PostThreadMessage(self, WM_TEST, 0, 1));
    ASSERT_TRUE(PostThreadMessage(self, WM_TEST, 0, 2));
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.lParam, 1);
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.lParam, 2);
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
}

TEST(MessagesTest, AWorkerHasItsQueueAtOnceAndPostingAfterItEndsFails)
{
    std::promise<LPARAM> seen;
    std::promise<void> posted;
    const std::shared_future<void> go = posted.get_future().share();
    const DWORD worker = AfxBeginThread([&seen, go] {
        go.wait();
        // Zeroed, so that a peek that finds nothing hands back 0 and not a stray 42.
        MSG msg{};
        PeekMessage(&msg, 0, 0, 0, PM_REMOVE);
        seen.set_value(msg.lParam);
        return 0u;
    });
    ASSERT_NE(worker, 0u);
    // The worker is still held at go.wait() and has not peeked yet, so its queue must exist from
    // the moment AfxBeginThread returns.
    EXPECT_TRUE(PostThreadMessage(worker, WM_TEST, 0, 42));
    auto result = seen.get_future();
    posted.set_value();
    EXPECT_EQ(result.get(), 42);

    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // The worker hands over its value shortly before it ends, so posts may still succeed for a
    // moment; they are repeated until one is refused.
    while (PostThreadMessage(worker, WM_TEST, 0, 0) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(PostThreadMessage(worker, WM_TEST, 0, 0));
}
