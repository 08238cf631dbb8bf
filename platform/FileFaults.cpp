#include "platform/FileFaults.h"

#include <array>
#include <atomic>
#include <cstddef>

namespace {

struct Fault {
    std::atomic<int> count{0};
    std::atomic<int> failAt{0};
    std::atomic<int> error{0};
};

std::array<Fault, static_cast<std::size_t>(FileCall::Count)> g_faults;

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
