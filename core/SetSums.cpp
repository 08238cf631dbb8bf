#include "core/SetSums.h"

#include "core/ChecksumList.h"

#include "platform/FileFaults.h"

#include <cassert>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

RunningSum::RunningSum(std::optional<DigestAlgorithm> algorithm)
{
    if (!algorithm)
        return;
    m_digest = std::make_unique<CDigest>(*algorithm);
    Require(static_cast<bool>(*m_digest));
}

void RunningSum::Require(bool done)
{
    // Only a broken digest service fails; nothing can be vouched for then,
    // and the job's runner reports the operation as failed.
    if (!done)
        throw std::runtime_error("the digest service failed");
}

void RunningSum::Update(const void* bytes, std::size_t count)
{
    if (m_digest)
        Require(m_digest->Update(bytes, count));
    else
        m_crc.Update(bytes, count);
}

std::string RunningSum::Digits()
{
    if (!m_digest)
        return CrcDigits(m_crc.Value());
    unsigned char digest[CDigest::kMaxDigestSize];
    Require(m_digest->Final(digest));
    return HexDigits(digest, m_digest->Size(), false);
}

namespace {

// Blocks read ahead of the slower sum: enough to ride out a sum that falls
// behind while the copy waits for the disk, and the copy while the sums
// share the cores with it. A cold 1 GiB file split with its checksum file
// at 483-486 MB/s with 4 blocks, 493-517 with 16 and 526-571 with 32 (10 MiB),
// and no faster with 64.
constexpr std::size_t kBlocksInFlight = 32;

enum Sum { PartSum, WholeSum, kSums };

// One step of the copy, as both sums take it: a block's bytes, or the end of a part.
struct Step {
    const void* bytes = nullptr;
    std::size_t count = 0;
};

} // namespace

struct SetSums::Summing {
    explicit Summing(std::optional<DigestAlgorithm> kind) : algorithm(kind), whole(kind) {}

    // Sums a step; a part's end gives its digits.
    std::optional<std::string> Take(Sum sum, const Step& step)
    {
        if (sum == WholeSum) {
            if (step.bytes != nullptr)
                whole.Update(step.bytes, step.count);
            return std::nullopt;
        }
        if (!part)
            part.emplace(algorithm);
        if (step.bytes != nullptr) {
            part->Update(step.bytes, step.count);
            return std::nullopt;
        }
        // A part of no bytes was never given any, and sums as such.
        std::string digits = part->Digits();
        part.reset();
        return digits;
    }

    void Run(Sum sum)
    {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return stopping || taken[sum] < first + steps.size(); });
            if (stopping)
                return;
            const Step step = steps[taken[sum] - first];
            lock.unlock();
            std::optional<std::string> digits;
            std::exception_ptr failure;
            try {
                digits = Take(sum, step);
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            if (failure) {
                fault = failure;
                changed.notify_all();
                return;
            }
            if (digits)
                partDigits.push_back(std::move(*digits));
            ++taken[sum];
            // A step both sums have taken frees its block.
            while (!steps.empty() && taken[PartSum] > first && taken[WholeSum] > first) {
                if (steps.front().bytes != nullptr)
                    --blocksHeld;
                steps.pop_front();
                ++first;
            }
            changed.notify_all();
        }
    }

    // Hands a step to the sums, or, without threads, sums it at once.
    void Give(const Step& step)
    {
        if (threads.empty()) {
            Take(WholeSum, step);
            if (std::optional<std::string> digits = Take(PartSum, step))
                partDigits.push_back(std::move(*digits));
            return;
        }
        {
            std::lock_guard lock(mutex);
            steps.push_back(step);
            if (step.bytes != nullptr)
                ++blocksHeld;
        }
        changed.notify_all();
    }

    // Waits until done holds, under the lock; a sum that failed fails the copy here.
    template <typename Done>
    std::unique_lock<std::mutex> WaitFor(Done done)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return fault || done(); });
        if (fault)
            std::rethrow_exception(fault);
        return lock;
    }

    // The oldest free block, the next to be read into.
    std::byte* NextBlock() { return blocks.data() + blocksGiven % kBlocksInFlight * TRANSFER_BLOCK_SIZE; }

    const std::optional<DigestAlgorithm> algorithm;
    // Each touched only by its own sum's thread, or by the copy when there are none.
    std::optional<RunningSum> part;
    RunningSum whole;
    BlockBuffer blocks{kBlocksInFlight};
    // Blocks handed out for reading, counted on: the next is the oldest free one.
    std::uint64_t blocksGiven = 0;

    std::mutex mutex;
    std::condition_variable changed;
    // The steps not yet taken by both sums, and the number of the first.
    std::deque<Step> steps;
    std::uint64_t first = 0;
    std::uint64_t taken[kSums] = {};
    std::size_t blocksHeld = 0;
    std::deque<std::string> partDigits;
    std::exception_ptr fault;
    bool stopping = false;
    std::vector<std::thread> threads;
};

SetSums::SetSums(std::optional<DigestAlgorithm> algorithm) : m_summing(std::make_unique<Summing>(algorithm))
{
    Summing& s = *m_summing;
    try {
        for (const Sum sum : {PartSum, WholeSum}) {
            if (const int fault = TakeFileFault(ResourceCall::Thread))
                throw std::system_error(fault, std::generic_category());
            s.threads.emplace_back([&s, sum] { s.Run(sum); });
        }
    } catch (const std::system_error&) {
        // Summing in the copy's own thread needs both sums there.
        StopThreads();
    }
}

SetSums::~SetSums()
{
    StopThreads();
}

void SetSums::StopThreads()
{
    Summing& s = *m_summing;
    {
        std::lock_guard lock(s.mutex);
        s.stopping = true;
    }
    s.changed.notify_all();
    for (std::thread& thread : s.threads)
        thread.join();
    s.threads.clear();
}

void* SetSums::Buffer(void*)
{
    Summing& s = *m_summing;
    const auto lock = s.WaitFor([&] { return s.blocksHeld < kBlocksInFlight; });
    return s.NextBlock();
}

void SetSums::Copied(const void* bytes, std::size_t count)
{
    Summing& s = *m_summing;
    assert(bytes == s.NextBlock());
    // A read of nothing holds no block.
    if (count == 0)
        return;
    ++s.blocksGiven;
    m_length += count;
    s.Give({bytes, count});
}

bool SetSums::Ended(std::size_t index)
{
    Summing& s = *m_summing;
    assert(index == m_ended);
    (void)index;
    s.Give({});
    ++m_ended;
    while (m_summed + m_lag < m_ended) {
        std::string digits;
        {
            const auto lock = s.WaitFor([&] { return !s.partDigits.empty(); });
            digits = std::move(s.partDigits.front());
            s.partDigits.pop_front();
        }
        if (!PartSummed(m_summed++, digits))
            return false;
    }
    return true;
}

std::string SetSums::WholeDigits()
{
    Summing& s = *m_summing;
    const auto lock = s.WaitFor([&] { return s.taken[WholeSum] == s.first + s.steps.size(); });
    return s.whole.Digits();
}
