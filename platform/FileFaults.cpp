#include "platform/FileFaults.h"

#include <array>
#include <atomic>

namespace {

struct Fault {
    std::atomic<int> count{0};
    std::atomic<int> failAt{0};
    std::atomic<int> error{0};
};

std::array<Fault, 7> g_faults;
std::atomic<bool> g_numbersHidden{false};

Fault& FaultOf(FileCall call)
{
    return g_faults[static_cast<int>(call)];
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
    ResetFileCalls();
    FaultOf(call).error = error;
    FaultOf(call).failAt = k;
}

int FileCallCount(FileCall call)
{
    return FaultOf(call).count;
}

int TakeFileFault(FileCall call)
{
    Fault& fault = FaultOf(call);
    const int k = ++fault.count;
    return k == fault.failAt ? fault.error.load() : 0;
}

void HideFileNumbers()
{
    g_numbersHidden = true;
}

bool FileNumbersHidden()
{
    return g_numbersHidden;
}
