#include "bench/BenchSupport.h"

#include "core/LargeFile.h"
#include "core/Protocol.h"
#include "platform/Digest.h"
#include "split/SplitNames.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace bench {

Options ParseOptions(int argc, char* argv[])
{
    Options options;
    for (int i = 1; i < argc; i += 2) {
        const std::string name = argv[i];
        if (name != "--size" && name != "--rounds" && name != "--dir" && name != "--only")
            throw std::invalid_argument("unknown option " + name);
        if (i + 1 == argc)
            throw std::invalid_argument(name + " needs a value");
        const std::string value = argv[i + 1];
        if (name == "--dir") {
            options.dir = value;
            continue;
        }
        if (name == "--only") {
            options.only = value;
            continue;
        }
        std::uint64_t number = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        if (error != std::errc() || end != value.data() + value.size() || number == 0)
            throw std::invalid_argument(name + " takes a whole number above 0, not " + value);
        if (name == "--size")
            options.size = number;
        else
            options.rounds = static_cast<int>(std::min<std::uint64_t>(number, 1000));
    }
    return options;
}

namespace {

// splitmix64: fast, and incompressible enough for any disk.
std::uint64_t NextRandom(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A new file at path of size pseudo-random bytes that follow from state, a
// megabyte at a time; returns it open.
int WriteRandomFile(const std::string& path, std::uint64_t size, std::uint64_t state)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path);
    std::vector<std::uint64_t> chunk(static_cast<std::size_t>(std::min<std::uint64_t>(1 << 17, (size + 7) / 8)));
    for (std::uint64_t written = 0; written < size;) {
        for (std::uint64_t& word : chunk)
            word = NextRandom(state);
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(size - written, chunk.size() * 8));
        if (::write(fd, chunk.data(), count) != static_cast<ssize_t>(count))
            throw std::runtime_error("cannot write " + path);
        written += count;
    }
    return fd;
}

} // namespace

void MakeRandomFile(const std::string& path, std::uint64_t size)
{
    const int fd = WriteRandomFile(path, size, 0x9E3779B97F4A7C15ull);
    ::fsync(fd);
    ::close(fd);
}

void MakeRandomFiles(const std::vector<std::string>& paths, const std::vector<std::uint64_t>& sizes)
{
    for (std::size_t k = 0; k < paths.size(); ++k) {
        // Each file starts at a point of the sequence of its own: files that
        // began alike could be stored once by a disk that deduplicates.
        std::uint64_t seed = k;
        ::close(WriteRandomFile(paths[k], sizes[k], NextRandom(seed)));
    }
    ::sync();
}

std::vector<std::uint64_t> SpreadSizes(std::size_t count, std::uint64_t total, std::uint64_t smallest,
                                       std::uint64_t largest, std::uint64_t seed)
{
    // Sizes of smallest * e^t, t from 0 to ln(largest / smallest), with
    // fewer files in each doubling of the size than in the one below, by a
    // share that is found by halving so that the sizes fill total. The
    // first two files are the smallest and the largest.
    std::vector<double> shares(count);
    for (std::size_t k = 0; k < count; ++k)
        shares[k] = k < 2 ? static_cast<double>(k) : static_cast<double>(NextRandom(seed) >> 11) * 0x1.0p-53;
    const double range = std::log(static_cast<double>(largest) / static_cast<double>(smallest));
    const auto sizesFor = [&](double falling) {
        std::vector<std::uint64_t> sizes;
        std::uint64_t sum = 0;
        for (const double share : shares) {
            const double t = -std::log1p(share * std::expm1(-falling * range)) / falling;
            const double size = static_cast<double>(smallest) * std::exp(t);
            sizes.push_back(std::clamp(static_cast<std::uint64_t>(std::llround(size)), smallest, largest));
            sum += sizes.back();
        }
        return std::pair(sizes, sum);
    };
    double fewer = 1e-9;
    double more = 1e3;
    if (sizesFor(more).second > total || sizesFor(fewer).second < total)
        throw std::invalid_argument("no sizes of that range fill that total");
    for (int step = 0; step < 200; ++step) {
        const double falling = std::sqrt(fewer * more);
        (sizesFor(falling).second > total ? fewer : more) = falling;
    }
    auto [sizes, sum] = sizesFor(more);
    // What the halving leaves short of total goes to the files after the first two.
    for (std::size_t k = 2; sum < total && k < count; ++k) {
        const std::uint64_t added = std::min(total - sum, largest - sizes[k]);
        sizes[k] += added;
        sum += added;
    }
    return sizes;
}

void WarmUp(const std::vector<std::string>& paths)
{
    std::vector<char> buffer(1 << 20);
    for (const std::string& path : paths) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        while (::read(fd, buffer.data(), buffer.size()) > 0) {
        }
        ::close(fd);
    }
}

void Flush(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        ::fsync(fd);
        ::close(fd);
    }
}

void Evict(const std::vector<std::string>& paths)
{
    ::sync();
    for (const std::string& path : paths) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

void Prepare(const std::vector<std::string>& inputs, bool cold)
{
    if (cold) {
        Evict(inputs);
    } else {
        ::sync();
        WarmUp(inputs);
    }
    // A virtual machine may hand memory freed here, or by removing the last
    // run's outputs, back to its host a few seconds later (free page
    // reporting), and a run that starts before that is over measures the
    // hand-over too: cold runs started at once came out two to three times
    // apart from round to round. Waiting it out starts every run alike.
    std::this_thread::sleep_for(std::chrono::seconds(3));
}

double ResidentShare(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("cannot open " + path);
    struct stat status {};
    const bool sized = ::fstat(fd, &status) == 0 && status.st_size > 0;
    const auto length = static_cast<std::size_t>(status.st_size);
    // Mapping a file reads none of it; mincore then tells which pages are cached.
    void* const map = sized ? ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
    ::close(fd);
    if (map == MAP_FAILED)
        throw std::runtime_error("cannot map " + path);
    const long page = ::sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> resident((length + page - 1) / page);
    const bool known = ::mincore(map, length, resident.data()) == 0;
    ::munmap(map, length);
    if (!known)
        throw std::runtime_error("cannot inspect the pages of " + path);
    const auto cached = std::count_if(resident.begin(), resident.end(), [](unsigned char bits) { return bits & 1; });
    return static_cast<double>(cached) / resident.size();
}

std::uint64_t CachedBytes(const std::vector<std::string>& paths)
{
    double bytes = 0;
    for (const std::string& path : paths) {
        std::error_code error;
        const std::uint64_t size = std::filesystem::file_size(path, error);
        if (!error && size > 0)
            bytes += ResidentShare(path) * static_cast<double>(size);
    }
    return static_cast<std::uint64_t>(bytes);
}

namespace {

constexpr std::size_t kLargeRequest = 4 << 20;

// Runs work in a child process and waits for it; a failure ends the benchmark.
void InChild(const char* what, const std::function<bool()>& work)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(work() ? 0 : 1);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(std::string("failed: ") + what);
}

struct AlignedBuffer {
    explicit AlignedBuffer(std::size_t size) : data(static_cast<char*>(std::aligned_alloc(4096, size))) {}
    ~AlignedBuffer() { std::free(data); }
    char* data;
};

// Each file read by read, one after the other or, at once, each on a thread of its own.
bool ReadEach(const std::vector<std::string>& paths, bool atOnce, bool (*read)(const std::string&))
{
    std::atomic<bool> whole = true;
    std::vector<std::thread> threads;
    for (const std::string& path : paths) {
        const auto readOne = [&whole, &path, read] {
            if (!read(path))
                whole = false;
        };
        if (atOnce)
            threads.emplace_back(readOne);
        else
            readOne();
    }
    for (std::thread& thread : threads)
        thread.join();
    return whole;
}

// Requests of 4 MiB straight from the disk, inFlight of them at a time, each
// on a thread of its own taking the next request as it ends one.
template <int inFlight>
bool ReadDirect(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        ::close(fd);
        return false;
    }
    std::atomic<off_t> next = 0;
    std::atomic<bool> failed = false;
    const auto reader = [&] {
        // One buffer a thread for every file it reads: a new one for each
        // file of a folder of small files took longer than reading the file.
        thread_local AlignedBuffer buffer(kLargeRequest);
        // A short read is the end: the requests after it bring nothing.
        for (off_t at = next.fetch_add(kLargeRequest); !failed; at = next.fetch_add(kLargeRequest)) {
            const ssize_t n = ::pread(fd, buffer.data, kLargeRequest, at);
            if (n < 0)
                failed = true;
            if (n != static_cast<ssize_t>(kLargeRequest))
                break;
        }
    };
    // No more readers than requests: a small file is read by one.
    const off_t request = kLargeRequest;
    const off_t requests = (status.st_size + request - 1) / request;
    std::vector<std::thread> threads;
    for (int t = 1; t < std::min<off_t>(inFlight, requests); ++t)
        threads.emplace_back(reader);
    reader();
    for (std::thread& thread : threads)
        thread.join();
    return ::close(fd) == 0 && !failed;
}

// Requests of 4 MiB through the page cache, which the system reads on ahead
// of them; what was read leaves the cache behind, 16 MiB at a time, as the
// program streams a file that is not cached.
bool ReadStreamed(const std::string& path)
{
    constexpr off_t kForgetStep = off_t{16} << 20;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    thread_local AlignedBuffer buffer(kLargeRequest);
    ssize_t n = 0;
    for (off_t at = 0, forgotten = 0; (n = ::read(fd, buffer.data, kLargeRequest)) > 0;)
        for (at += n; at - forgotten >= kForgetStep; forgotten += kForgetStep)
            ::posix_fadvise(fd, forgotten, kForgetStep, POSIX_FADV_DONTNEED);
    return ::close(fd) == 0 && n == 0;
}

} // namespace

double ReadAtDiskSpeed(const std::vector<std::string>& paths, bool atOnce)
{
    struct Way {
        const char* what;
        bool atOnce;
        bool (*read)(const std::string&);
    };
    std::vector<Way> ways{{"reading from the disk, a request at a time", atOnce, ReadDirect<1>},
                          {"reading from the disk, four requests in flight", atOnce, ReadDirect<4>},
                          {"reading through the cache, ahead and dropped behind", atOnce, ReadStreamed}};
    // Two files at once may also be read fastest one after the other.
    if (atOnce)
        ways.push_back({"reading from the disk a file after the other", false, ReadDirect<1>});
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < ways.size(); ++k) {
        // Every way starts from the files on the disk only.
        if (k > 0)
            Prepare(paths, true);
        const Way& way = ways[k];
        best = std::min(best, Seconds([&] { InChild(way.what, [&] { return ReadEach(paths, way.atOnce, way.read); }); }));
    }
    return best;
}

void ReadSideBySide(const std::vector<std::string>& paths)
{
    InChild("reading side by side", [&] {
        AlignedBuffer buffer(TRANSFER_BLOCK_SIZE);
        std::vector<int> fds;
        for (const std::string& path : paths)
            fds.push_back(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        bool reading = true;
        while (reading) {
            reading = false;
            for (const int fd : fds)
                reading = ::read(fd, buffer.data, TRANSFER_BLOCK_SIZE) > 0 || reading;
        }
        bool opened = true;
        for (const int fd : fds)
            opened = ::close(fd) == 0 && opened;
        return opened;
    });
}

void HashOnCores(const std::vector<std::uint64_t>& sizes, DigestAlgorithm algorithm, int cores)
{
    InChild("hashing", [&] {
        std::atomic<std::size_t> next = 0;
        std::atomic<bool> whole = true;
        const auto hasher = [&] {
            AlignedBuffer buffer(TRANSFER_BLOCK_SIZE);
            std::memset(buffer.data, 0x5A, TRANSFER_BLOCK_SIZE);
            for (std::size_t k = next++; k < sizes.size(); k = next++) {
                CDigest digest(algorithm);
                bool hashed = true;
                for (std::uint64_t done = 0; done < sizes[k]; done += TRANSFER_BLOCK_SIZE)
                    hashed = digest.Update(buffer.data, static_cast<std::size_t>(std::min<std::uint64_t>(
                                                            sizes[k] - done, TRANSFER_BLOCK_SIZE)))
                             && hashed;
                unsigned char value[CDigest::kMaxDigestSize];
                if (!digest.Final(value) || !hashed)
                    whole = false;
            }
        };
        std::vector<std::thread> threads;
        for (int t = 1; t < cores; ++t)
            threads.emplace_back(hasher);
        hasher();
        for (std::thread& thread : threads)
            thread.join();
        return whole.load();
    });
}

void HashOnOneCore(std::uint64_t bytes, DigestAlgorithm algorithm)
{
    HashOnCores({bytes}, algorithm, 1);
}

namespace {

// A new file, as the operations write: rewriting one in place would first
// free what it held.
int CreateOutput(const std::string& output, int flags)
{
    ::unlink(output.c_str());
    return ::open(output.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | flags, 0644);
}

// Reads fd at offset into buffer until it is full or the file ends.
ssize_t ReadAt(int fd, char* buffer, std::size_t count, off_t offset)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, buffer + done, count - done, offset + static_cast<off_t>(done));
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

bool IsAligned(std::uint64_t value)
{
    return value % 4096 == 0;
}

// Requests of 4 MiB, each read and written by one of four threads, so that
// the disk always has several writes (and, cold, reads) queued: straight to
// the disk where the request lies on its blocks, through the cache where not.
bool CopyDirectInFlight(const std::vector<std::string>& inputs, const std::string& output, bool cold)
{
    constexpr int kInFlight = 4;
    const int direct = CreateOutput(output, O_DIRECT);
    const int buffered = ::open(output.c_str(), O_WRONLY | O_CLOEXEC);
    struct Request {
        int in;
        off_t from;
        off_t to;
    };
    std::vector<Request> requests;
    std::vector<int> fds;
    off_t to = 0;
    for (const std::string& path : inputs) {
        const int in = ::open(path.c_str(), O_RDONLY | (cold ? O_DIRECT : 0) | O_CLOEXEC);
        struct stat st {};
        if (in < 0 || ::fstat(in, &st) != 0)
            return false;
        fds.push_back(in);
        for (off_t from = 0; from < st.st_size; from += kLargeRequest, to += kLargeRequest)
            requests.push_back({in, from, to});
        to -= (kLargeRequest - st.st_size % kLargeRequest) % kLargeRequest;
    }
    std::atomic<std::size_t> next = 0;
    std::atomic<bool> failed = direct < 0 || buffered < 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kInFlight; ++t) {
        threads.emplace_back([&] {
            AlignedBuffer buffer(kLargeRequest);
            for (std::size_t k = next++; k < requests.size() && !failed; k = next++) {
                const Request& request = requests[k];
                const ssize_t n = ReadAt(request.in, buffer.data, kLargeRequest, request.from);
                const int out = IsAligned(static_cast<std::uint64_t>(request.to)) && IsAligned(static_cast<std::uint64_t>(n))
                    ? direct
                    : buffered;
                if (n < 0 || ::pwrite(out, buffer.data, static_cast<std::size_t>(n), request.to) != n)
                    failed = true;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const int fd : fds)
        ::close(fd);
    const bool flushed = !failed && ::fdatasync(direct) == 0;
    return flushed && ::close(direct) == 0 && ::close(buffered) == 0;
}

// Sends a file being written through the page cache on to the disk in steps
// of 8 MiB as they fill, each waited for one step later: a flush only at the
// end leaves the disk idle while the cache fills, and was two to three times
// slower on the virtual machine the numbers in docs/speed.md come from.
class SentOnStepByStep {
public:
    explicit SentOnStepByStep(int fd) : m_fd(fd) {}

    // Another count bytes have been written at the file's end.
    void Wrote(off_t count)
    {
        for (m_written += count; m_written - m_sent >= kStep; m_sent += kStep) {
            ::sync_file_range(m_fd, m_sent, kStep, SYNC_FILE_RANGE_WRITE);
            if (m_sent < kStep)
                continue;
            ::sync_file_range(m_fd, m_sent - kStep, kStep,
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
            ::posix_fadvise(m_fd, m_sent - kStep, kStep, POSIX_FADV_DONTNEED);
        }
    }

private:
    static constexpr off_t kStep = off_t{8} << 20;
    int m_fd;
    off_t m_written = 0;
    off_t m_sent = 0;
};

// Requests of 4 MiB written through the page cache, sent on step by step, flushed at the end.
bool CopyThroughCache(const std::vector<std::string>& inputs, const std::string& output, bool cold)
{
    AlignedBuffer buffer(kLargeRequest);
    const int out = CreateOutput(output, 0);
    if (out < 0)
        return false;
    SentOnStepByStep sending(out);
    for (const std::string& path : inputs) {
        const int in = ::open(path.c_str(), O_RDONLY | (cold ? O_DIRECT : 0) | O_CLOEXEC);
        if (in < 0)
            return false;
        ssize_t n = 0;
        for (off_t at = 0; (n = ReadAt(in, buffer.data, kLargeRequest, at)) > 0; at += n) {
            if (::write(out, buffer.data, static_cast<std::size_t>(n)) != n)
                return false;
            sending.Wrote(n);
        }
        ::close(in);
        if (n < 0)
            return false;
    }
    return ::fdatasync(out) == 0 && ::close(out) == 0;
}

// The kernel's own copy, page by page through the cache, sent on step by step, flushed at the end.
// Cold, what it has read leaves the cache behind it, 16 MiB at a time: the
// system then finds free pages for the read-ahead at once.
bool CopyInKernel(const std::vector<std::string>& inputs, const std::string& output, bool cold)
{
    constexpr off_t kForgetStep = off_t{16} << 20;
    const int out = CreateOutput(output, 0);
    if (out < 0)
        return false;
    SentOnStepByStep sending(out);
    for (const std::string& path : inputs) {
        const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0)
            return false;
        ssize_t n = 0;
        for (off_t at = 0, forgotten = 0; (n = ::copy_file_range(in, nullptr, out, nullptr, kLargeRequest, 0)) > 0;) {
            sending.Wrote(n);
            for (at += n; cold && at - forgotten >= kForgetStep; forgotten += kForgetStep)
                ::posix_fadvise(in, forgotten, kForgetStep, POSIX_FADV_DONTNEED);
        }
        ::close(in);
        if (n < 0)
            return false;
    }
    return ::fdatasync(out) == 0 && ::close(out) == 0;
}

// Copies as CopyThroughCache does, reading a cold input as the program
// streams one, while two threads of their own take SHA-256 sums of the same
// bytes: one of each part, one of the whole. The copy waits only for a free
// buffer; the sums take each one as it is written.
bool CopyChecked(const std::vector<std::string>& inputs, const std::string& output, bool cold, std::uint64_t partSize)
{
    constexpr std::size_t kBuffers = 16;
    constexpr off_t kForgetStep = off_t{16} << 20;
    struct Chunk {
        std::size_t count = 0;
        bool endsPart = false;
    };
    AlignedBuffer ring(kBuffers * kLargeRequest);
    const auto buffer = [&ring](std::uint64_t k) { return ring.data + k % kBuffers * kLargeRequest; };
    std::vector<Chunk> chunks(kBuffers);
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t written = 0;
    std::uint64_t taken[2] = {};
    bool ended = false;
    std::atomic<bool> whole = true;

    // Sum 0 takes each part, sum 1 the whole copy.
    const auto sum = [&](int which) {
        std::optional<CDigest> digest(std::in_place, DigestAlgorithm::SHA256);
        unsigned char value[CDigest::kMaxDigestSize];
        for (;;) {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return ended || taken[which] < written; });
            if (taken[which] == written)
                return;
            const std::size_t k = taken[which] % kBuffers;
            lock.unlock();
            bool summed = digest->Update(buffer(k), chunks[k].count);
            if (which == 0 && chunks[k].endsPart) {
                summed = digest->Final(value) && summed;
                digest.emplace(DigestAlgorithm::SHA256);
            }
            if (!summed)
                whole = false;
            lock.lock();
            ++taken[which];
            changed.notify_all();
        }
    };
    std::thread parts(sum, 0);
    std::thread all(sum, 1);

    const int out = CreateOutput(output, 0);
    SentOnStepByStep sending(out);
    std::uint64_t inPart = 0;
    for (std::size_t i = 0; i < inputs.size() && out >= 0 && whole; ++i) {
        const int in = ::open(inputs[i].c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (in < 0 || ::fstat(in, &st) != 0) {
            whole = false;
            break;
        }
        if (cold)
            ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
        for (off_t at = 0, forgotten = 0; at < st.st_size;) {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return written - std::min(taken[0], taken[1]) < kBuffers; });
            lock.unlock();
            const std::size_t k = written % kBuffers;
            const ssize_t n = ::read(in, buffer(k), kLargeRequest);
            if (n <= 0 || ::write(out, buffer(k), static_cast<std::size_t>(n)) != n) {
                whole = false;
                break;
            }
            sending.Wrote(n);
            at += n;
            inPart += static_cast<std::uint64_t>(n);
            const bool lastOfAll = i + 1 == inputs.size() && at == st.st_size;
            chunks[k] = {static_cast<std::size_t>(n),
                         partSize == 0 ? at == st.st_size : inPart == partSize || lastOfAll};
            if (chunks[k].endsPart)
                inPart = 0;
            for (; cold && at - forgotten >= kForgetStep; forgotten += kForgetStep)
                ::posix_fadvise(in, forgotten, kForgetStep, POSIX_FADV_DONTNEED);
            lock.lock();
            ++written;
            changed.notify_all();
        }
        ::close(in);
    }
    {
        std::lock_guard lock(mutex);
        ended = true;
    }
    changed.notify_all();
    parts.join();
    all.join();
    return whole && out >= 0 && ::fdatasync(out) == 0 && ::close(out) == 0;
}

} // namespace

double CheckedCopyAtLimit(const std::vector<std::string>& inputs, const std::string& output, bool cold,
                          std::uint64_t partSize)
{
    ::unlink(output.c_str());
    return Seconds([&] { InChild("copying with the sums", [&] { return CopyChecked(inputs, output, cold, partSize); }); });
}

double CopyAtDiskSpeed(const std::vector<std::string>& inputs, const std::string& output, bool cold)
{
    static constexpr std::pair<const char*, bool (*)(const std::vector<std::string>&, const std::string&, bool)>
        kWays[] = {{"copying with direct writes in flight", CopyDirectInFlight},
                   {"copying through the cache", CopyThroughCache},
                   {"copying in the kernel", CopyInKernel}};
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < std::size(kWays); ++k) {
        // Every way starts from the inputs as the caller prepared them.
        if (k > 0) {
            ::unlink(output.c_str());
            Prepare(inputs, cold);
        }
        const auto& [what, copy] = kWays[k];
        best = std::min(best, Seconds([&] { InChild(what, [&] { return copy(inputs, output, cold); }); }));
    }
    return best;
}

std::vector<std::string> SplitAndFlush(const std::string& source, const std::string& basePath,
                                       std::uint64_t partSize, HWND hWnd)
{
    CLargeFile file;
    if (!file.Open(source, CFile::openReadExclusive))
        throw std::runtime_error("cannot open " + source);
    file.m_ullPartSize = partSize;
    const auto count = static_cast<std::uint32_t>((file.GetLength() + partSize - 1) / partSize);
    file.SplitFile(count, basePath, hWnd);
    file.Close();
    std::vector<std::string> parts;
    for (std::uint32_t k = 1; k <= count; ++k)
        parts.push_back(PartPath(basePath, k));
    Flush(parts);
    return parts;
}

double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

Spread SpreadOf(const std::vector<double>& values)
{
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return {Median(values), *low, *high};
}

void Run(const std::string& command)
{
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

LRESULT CountingWindow::WindowProc(UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_OPERATION_PROGRESS)
        ++progress;
    if (message == WM_OPERATION_STATE && lParam == 1 && !started)
        started = std::chrono::steady_clock::now();
    return 0;
}

DialogResult MeasureDialogSplit(const std::string& self, const std::string& source, const std::string& folder,
                                int rounds)
{
    const std::string program = (std::filesystem::path(self).parent_path() / "partwright_bench_dialog").string();
    DialogResult result;
    if (!std::filesystem::exists(program))
        return result;
    const std::string command = "'" + program + "' '" + source + "' '" + folder + "' " + std::to_string(rounds);
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe)
        return result;
    result.ran = std::fscanf(pipe.get(), "engine %lf dialog %lf ratio %lf %lf %lf", &result.engineSeconds,
                             &result.dialogSeconds, &result.ratio.median, &result.ratio.low, &result.ratio.high)
                 == 5;
    return result;
}

} // namespace bench
