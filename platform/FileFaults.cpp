#include "platform/FileFaults.h"

#include <array>
#include <atomic>

namespace {

struct Fault {
    std::atomic<int> count{0};
    std::atomic<int> failAt{0};
    std::atomic<int> error{0};
};

constexpr int kFileCalls = static_cast<int>(FileCall::DirectRead) + 1;
constexpr int kResourceCalls = static_cast<int>(ResourceCall::Memory) + 1;

std::array<Fault, kFileCalls + kResourceCalls> g_faults;
std::atomic<bool> g_numbersHidden{false};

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
    fault.error = error;
    fault.failAt = k;
}

int Take(Fault& fault)
{
    const int k = ++fault.count;
    return k == fault.failAt ? fault.error.load() : 0;
}

} // namespace

void ResetFileCalls()
{
    for (Fault& fault : g_faults) {
        fault.failAt = 0;
        fault.count = 0;
    }
    g_numbersHidden = false;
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
    return Take(FaultOf(call));
}

void HideFileNumbers()
{
    g_numbersHidden = true;
}

bool FileNumbersHidden()
{
    return g_numbersHidden;
}
