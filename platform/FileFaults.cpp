/*
 * Counts the calls of each kind and decides which one fails or waits. A test arms a fault, a hold
 * or a pretended condition, and the file layer then asks TakeFileFault or the matching query
 * before it acts. Arming a fault or a hold resets everything first, so a pretended condition must
 * be set after it, not before. The settings are atomics; only the hold needs a mutex, because a
 * thread sleeps on it.
 */
#include "platform/FileFaults.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <limits>
#include <mutex>

namespace {

// Calls are numbered from 1, so 0 in failAt or holdAt matches none.
struct Fault {
    std::atomic<int> count{0};
    std::atomic<int> failAt{0};
    std::atomic<int> error{0};
    std::atomic<int> holdAt{0};
};

// The one call a test holds, and whether it is held now.
struct Hold {
    std::mutex mutex;
    std::condition_variable released;
    bool waiting = false;
};

// Both sizes rely on FlushRange and Memory staying last in their enums: 8 file kinds take slots 0
// to 7, and Thread and Memory take 8 and 9.
constexpr int kFileCalls = static_cast<int>(FileCall::FlushRange) + 1;
constexpr int kResourceCalls = static_cast<int>(ResourceCall::Memory) + 1;

std::array<Fault, kFileCalls + kResourceCalls> g_faults;
std::atomic<bool> g_numbersHidden{false};
std::atomic<bool> g_rangedFlushHidden{false};
std::atomic<bool> g_fatPretended{false};
std::atomic<bool> g_threadsRefused{false};
std::atomic<std::size_t> g_directReadLimit{0};
std::atomic<std::uint64_t> g_freeSpaceLimit{std::numeric_limits<std::uint64_t>::max()};
Hold g_hold;

Fault& FaultOf(FileCall call)
{
    return g_faults[static_cast<int>(call)];
}

Fault& FaultOf(ResourceCall call)
{
    return g_faults[kFileCalls + static_cast<int>(call)];
}

void Arm(Fault& fault, int k, int error)
{
    ResetFileCalls();
    // Stored before failAt, so that a call on another thread that matches k already finds its
    // error.
    fault.error = error;
    fault.failAt = k;
}

int Take(Fault& fault)
{
    // One atomic step gives each concurrent call its own number. With k armed as 3, calls 1 and 2
    // return 0, call 3 the error, and call 4 returns 0 again.
    const int k = ++fault.count;
    if (k == fault.holdAt) {
        std::unique_lock lock(g_hold.mutex);
        g_hold.waiting = true;
        g_hold.released.notify_all();
        // The condition is tested before sleeping, so a release that came just before the lock was
        // taken is not missed.
        g_hold.released.wait(lock, [&] { return fault.holdAt != k; });
        g_hold.waiting = false;
        g_hold.released.notify_all();
    }
    return k == fault.failAt ? fault.error.load() : 0;
}

} // namespace

void ResetFileCalls()
{
    ReleaseHeldCall();
    for (Fault& fault : g_faults) {
        fault.failAt = 0;
        fault.count = 0;
    }
    g_numbersHidden = false;
    g_rangedFlushHidden = false;
    g_fatPretended = false;
    g_threadsRefused = false;
    g_directReadLimit = 0;
    g_freeSpaceLimit = std::numeric_limits<std::uint64_t>::max();
}

void HoldFileCall(FileCall call, int k)
{
    ResetFileCalls();
    FaultOf(call).holdAt = k;
}

bool FileCallHeld()
{
    std::lock_guard lock(g_hold.mutex);
    return g_hold.waiting;
}

void ReleaseHeldCall()
{
    {
        // Cleared under the mutex, so a call cannot test its condition, miss this change and then
        // sleep through the notification.
        std::lock_guard lock(g_hold.mutex);
        for (Fault& fault : g_faults)
            fault.holdAt = 0;
    }
    g_hold.released.notify_all();
}

void ArmFileFault(FileCall call, int k, int error)
{
    Arm(FaultOf(call), k, error);
}

void ArmFileFault(ResourceCall call, int k, int error)
{
    Arm(FaultOf(call), k, error);
}

int FileCallCount(FileCall call)
{
    return FaultOf(call).count;
}

int FileCallCount(ResourceCall call)
{
    return FaultOf(call).count;
}

int TakeFileFault(FileCall call)
{
    return Take(FaultOf(call));
}

int TakeFileFault(ResourceCall call)
{
    const int error = Take(FaultOf(call));
    // An armed error wins over the general refusal, and a refused thread is still counted.
    return error == 0 && call == ResourceCall::Thread && g_threadsRefused ? EAGAIN : error;
}

void RefuseThreads()
{
    g_threadsRefused = true;
}

void ShortenDirectReads(std::size_t bytes)
{
    g_directReadLimit = bytes;
}

std::size_t DirectReadLimit()
{
    return g_directReadLimit;
}

void HideFileNumbers()
{
    g_numbersHidden = true;
}

bool FileNumbersHidden()
{
    return g_numbersHidden;
}

void HideRangedFlush()
{
    g_rangedFlushHidden = true;
}

bool RangedFlushHidden()
{
    return g_rangedFlushHidden;
}

void LimitFreeSpace(std::uint64_t bytes)
{
    g_freeSpaceLimit = bytes;
}

std::uint64_t LimitedFreeSpace(std::uint64_t reported)
{
    // A limit can only lower the figure: with 100 set, 500 becomes 100 and 40 stays 40.
    return std::min<std::uint64_t>(reported, g_freeSpaceLimit);
}

void PretendFat()
{
    g_fatPretended = true;
}

bool FatPretended()
{
    return g_fatPretended;
}
