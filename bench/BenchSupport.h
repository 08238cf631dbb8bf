// What the benchmark programs share: options, test files, timing, and a
// window that counts the protocol's messages.
#pragma once

#include "platform/Digest.h"
#include "platform/Messages.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bench {

struct Options {
    std::uint64_t size = 2ull << 30;
    int rounds = 9;
    std::filesystem::path dir = std::filesystem::temp_directory_path();
    // Operations whose names start with this; all when empty.
    std::string only;
};

Options ParseOptions(int argc, char* argv[]);

// Fast pseudo-random bytes, written a megabyte at a time, and on the disk.
void MakeRandomFile(const std::string& path, std::uint64_t size);
// A file of pseudo-random bytes at each path, of the size at the same place,
// each of bytes of its own; all on the disk at the end.
void MakeRandomFiles(const std::vector<std::string>& paths, const std::vector<std::uint64_t>& sizes);
// count sizes from smallest to largest, both of them among them, that add up
// to total: most of them small, as in a folder of documents, pictures and a
// few films, spread alike on every run by seed.
std::vector<std::uint64_t> SpreadSizes(std::size_t count, std::uint64_t total, std::uint64_t smallest,
                                       std::uint64_t largest, std::uint64_t seed);

// Reads the files through, so that every run starts with them in memory.
void WarmUp(const std::vector<std::string>& paths);

// Writes the files' pages to the disk and waits for it.
void Flush(const std::vector<std::string>& paths);

// Drops the files from the page cache, so that every run starts reading them
// from the disk. Dirty pages cannot be dropped, so everything is synced first.
void Evict(const std::vector<std::string>& paths);

// Readies the inputs of a timed run, in memory (warm) or only on the disk
// (cold), with no earlier write left to be flushed inside the timing and the
// machine settled after the memory that this freed.
void Prepare(const std::vector<std::string>& inputs, bool cold);

// The share of the file's pages held in the page cache, from 0 to 1.
double ResidentShare(const std::string& path);
// The bytes of the files' pages held in the page cache; files that are gone count 0.
std::uint64_t CachedBytes(const std::vector<std::string>& paths);

// What the machine can do, to set each operation against: the same work with
// nothing of the program in it. Each runs in a child process, so that its
// buffers stay out of the benchmark's own peak memory.
//
// Reads the files from the disk, one after the other or, atOnce, each on a
// thread of its own (a disk may serve two streams faster than one), in each
// of the ways a disk may read fastest: requests of 4 MiB straight from the
// disk (O_DIRECT) one at a time, as `dd iflag=direct bs=4M` does; four such
// requests in flight; through the page cache with the system's read-ahead,
// what was read dropped behind, as the program streams; and, atOnce, also
// one file after the other. The files must be cold; each way starts from them
// cold. Returns the seconds of the fastest: the disk's own speed.
double ReadAtDiskSpeed(const std::vector<std::string>& paths, bool atOnce);
// Reads the files side by side, a block of the operations' size from each in
// turn, through the page cache.
void ReadSideBySide(const std::vector<std::string>& paths);
// Hashes bytes on one core, a block of the operations' size at a time, from
// memory, as `openssl speed -bytes 327680` does.
void HashOnOneCore(std::uint64_t bytes, DigestAlgorithm algorithm);
// The same for files of the sizes given, a digest each, on cores threads,
// each taking the next file as it ends one.
void HashOnCores(const std::vector<std::uint64_t>& sizes, DigestAlgorithm algorithm, int cores);
// Copies the inputs, one after the other, to a new file at output and
// flushes it, in each of the ways the disk may write fastest: 4 MiB requests
// written straight to the disk (O_DIRECT) with four in flight; 4 MiB
// requests written through the page cache; the kernel's own copy; the last
// two sent on to the disk in 8 MiB steps as written, and flushed at the end.
// Reads come from the page cache or, cold, straight from the disk (the
// kernel's copy reads through the cache and drops what it read behind).
// Returns the seconds of the fastest: the disk's own speed.
double CopyAtDiskSpeed(const std::vector<std::string>& inputs, const std::string& output, bool cold);
// The same copy with the work of a checked split or join beside it, on both
// cores: SHA-256 sums of each part (each partSize bytes of the copy, or each
// input when partSize is 0) and of the whole, by the system's digest
// service, on two threads of their own over the bytes copied. Cold, the
// inputs are read as the program streams them. Returns its seconds.
double CheckedCopyAtLimit(const std::vector<std::string>& inputs, const std::string& output, bool cold,
                          std::uint64_t partSize);

// Splits source with the split engine into basePath.0001 and on, as many parts
// of partSize as it takes, and flushes them; returns the parts' paths.
std::vector<std::string> SplitAndFlush(const std::string& source, const std::string& basePath,
                                       std::uint64_t partSize, HWND hWnd);

double Seconds(const std::function<void()>& work);
double Median(std::vector<double> values);

// The median of per-round figures, which one outlier cannot move, and their range.
struct Spread {
    double median = 0;
    double low = 0;
    double high = 0;
};
Spread SpreadOf(const std::vector<double>& values);

// Runs a shell command; a failure ends the benchmark.
void Run(const std::string& command);

// Counts the progress messages an operation sends, and notes when it
// started copying.
class CountingWindow : public CMessageTarget {
public:
    CountingWindow() { CreateHandle(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    int progress = 0;
    // When the first operation sent to it said it had started; none until then.
    std::optional<std::chrono::steady_clock::time_point> started;
};

struct DialogResult {
    bool ran = false;
    double engineSeconds = 0;
    double dialogSeconds = 0;
    Spread ratio; // engine seconds over dialog seconds, per round
};

// Runs partwright_bench_dialog, beside the running program, on the source.
DialogResult MeasureDialogSplit(const std::string& self, const std::string& source, const std::string& folder,
                                int rounds);

} // namespace bench
