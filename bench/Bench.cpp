// Throughput of the four engines against the tools a Linux user would reach
// for and against the machine's limit for the same work, measured in one run,
// rotating the three round by round, once with the inputs in memory (warm)
// and once with them read from the disk (cold).
//
//   partwright_bench [--size BYTES] [--rounds N] [--dir FOLDER] [--only NAME]

#include "bench/BenchSupport.h"
#include "core/FolderWalk.h"
#include "core/LargeFile.h"
#include "join/JoinJob.h"
#include "platform/MessageBox.h"
#include "split/SplitJob.h"
#include "split/SplitNames.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace bench;

namespace {

constexpr std::uint64_t kPartSize = 100ull << 20;
// Every row must reach its peer: ours over theirs, the median of the rounds.
constexpr double kPeerTarget = 1.0;
// A checked join of a set of 9,999 parts, besides its peer, is set against
// the same join without the list: it may start copying a second later, no
// more (reading the list and finding each part's line in it).
constexpr const char* kManyRow = "join 9999 checked";
constexpr double kManyAllowance = 1.0;

struct Operation {
    std::string name;
    std::vector<std::string> inputs;
    std::function<int(CountingWindow&)> ours; // returns progress messages
    std::string theirs;                       // a shell command
    // The seconds of the same work at the machine's limit, with the inputs
    // cold or warm.
    std::function<double(bool cold)> limit;
    // The least acceptable ratio of ours over the limit.
    double limitTarget;
    // For the checked split and join, whose limit is the copy with its sums:
    // the seconds of the copy alone, shown beside.
    std::function<double(bool cold)> copyLimit = nullptr;
    std::function<void()> cleanUp;
    // The files a run of either side leaves written.
    std::function<std::vector<std::string>()> outputs = [] { return std::vector<std::string>(); };
    bool measuredCold = true;
    // The bytes the work reads, when not the source's.
    std::uint64_t bytes = 0;
    // Where the limit's work may go faster than the disk reads: cold, the
    // seconds of the disk's best read of the inputs, measured in the same
    // round after the limit; the round's limit is the slower of the two, and
    // a row whose disk was the slower (the medians) is held to diskTarget.
    std::function<double()> diskLimit = nullptr;
    double diskTarget = 0;
    // A second peer, timed in the same rotation as a fourth side, and shown
    // as a row of its own under otherName.
    std::string otherTheirs = {};
    std::string otherName = {};
    // The most the process may hold while the row runs, when set.
    double peakTargetMB = 0;
    // When set, a run of every operation gives this one no more rounds.
    int fullRunRounds = 0;
};

// Per round: seconds of each side, and the megabytes each left in the page
// cache that were not there before it.
struct Timings {
    std::vector<double> ours;
    std::vector<double> theirs;
    std::vector<double> limit;
    std::vector<double> copyLimit;
    std::vector<double> oursCachedMB;
    std::vector<double> theirsCachedMB;
    std::vector<double> other;
    std::vector<double> otherCachedMB;
    // Where the disk's read is measured beside the limit's work: the seconds of each.
    std::vector<double> workLimit;
    std::vector<double> diskLimit;
};

struct Measured {
    Timings warm;
    Timings cold;
    double peakMB = 0;
    int progressMessages = 0;
};

struct Row {
    std::string name;
    const char* mode;
    double oursMBs;
    double theirsMBs;
    double limitMBs;
    // 0 where the row has no copy limit beside its limit.
    double copyLimitMBs;
    // 0 where the row's limit is not the slower of its work and the disk's read.
    double workLimitMBs;
    double diskLimitMBs;
    Spread overTheirs;
    Spread overLimit;
    double limitTarget;
    double oursCachedMB;
    double theirsCachedMB;
    double peakMB;
    int progressMessages;
};

// The process's peak before the last RestartPeak, which the system forgets.
double g_peakBeforeRestartMB = 0;

// The process's peak resident memory over the whole run.
double PeakResidentMB()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return std::max(usage.ru_maxrss / 1024.0, g_peakBeforeRestartMB);
}

// Starts the process's peak resident memory (VmHWM) afresh from what it
// holds now, the memory it has freed given back first; false where the
// system cannot, and the peak stays the whole run's.
bool RestartPeak()
{
    g_peakBeforeRestartMB = PeakResidentMB();
    ::malloc_trim(0);
    FILE* file = std::fopen("/proc/self/clear_refs", "w");
    if (file == nullptr)
        return false;
    const bool written = std::fputs("5", file) >= 0;
    return std::fclose(file) == 0 && written;
}

// The process's peak resident memory since it started or since RestartPeak, in MB.
double PeakSinceRestartMB()
{
    FILE* file = std::fopen("/proc/self/status", "r");
    if (file == nullptr)
        return PeakResidentMB();
    char line[256];
    double kB = 0;
    while (std::fgets(line, sizeof line, file) != nullptr)
        if (std::sscanf(line, "VmHWM: %lf kB", &kB) == 1)
            break;
    std::fclose(file);
    return kB > 0 ? kB / 1024 : PeakResidentMB();
}

Measured Measure(const Operation& op, int rounds)
{
    Measured measured;
    for (int round = 0; round < rounds; ++round) {
        // Every six rounds take each order once: which of the three goes
        // first, and warm or cold first. With a second peer, every four
        // rounds put each of the four first once.
        const bool warmFirst = round % 2 == 0;
        for (int pass = 0; pass < 2; ++pass) {
            const bool cold = (pass == 0) != warmFirst;
            if (cold && !op.measuredCold)
                continue;
            Timings& timings = cold ? measured.cold : measured.warm;
            // Inputs cached before the run count as found; outputs never were.
            const auto cachedMB = [&] {
                std::vector<std::string> files = op.outputs();
                if (cold)
                    files.insert(files.end(), op.inputs.begin(), op.inputs.end());
                return CachedBytes(files) / 1e6;
            };
            const int sides = op.otherTheirs.empty() ? 3 : 4;
            for (int turn = 0; turn < sides; ++turn) {
                op.cleanUp();
                Prepare(op.inputs, cold);
                switch ((turn + round) % sides) {
                case 0: {
                    CountingWindow window;
                    timings.ours.push_back(Seconds([&] { measured.progressMessages = op.ours(window); }));
                    timings.oursCachedMB.push_back(cachedMB());
                    break;
                }
                case 1:
                    timings.theirs.push_back(Seconds([&] { Run(op.theirs); }));
                    timings.theirsCachedMB.push_back(cachedMB());
                    break;
                case 3:
                    timings.other.push_back(Seconds([&] { Run(op.otherTheirs); }));
                    timings.otherCachedMB.push_back(cachedMB());
                    break;
                default:
                    timings.limit.push_back(op.limit(cold));
                    // The limit's work leaves the inputs as they were, cold.
                    if (cold && op.diskLimit) {
                        timings.workLimit.push_back(timings.limit.back());
                        timings.diskLimit.push_back(op.diskLimit());
                        timings.limit.back() = std::max(timings.workLimit.back(), timings.diskLimit.back());
                    }
                    if (op.copyLimit) {
                        op.cleanUp();
                        Prepare(op.inputs, cold);
                        timings.copyLimit.push_back(op.copyLimit(cold));
                    }
                    break;
                }
            }
        }
    }
    op.cleanUp();
    measured.peakMB = PeakResidentMB();
    return measured;
}

// The row of ours against the peer whose seconds and cached megabytes are given.
Row Summarize(const Operation& op, const std::string& name, const char* mode, std::uint64_t bytes,
              const Timings& timings, const std::vector<double>& theirSeconds,
              const std::vector<double>& theirCachedMB, const Measured& measured)
{
    std::vector<double> ours, theirs, limit, copyLimit, workLimit, diskLimit, overTheirs, overLimit;
    for (std::size_t round = 0; round < timings.ours.size(); ++round) {
        ours.push_back(bytes / timings.ours[round] / 1e6);
        theirs.push_back(bytes / theirSeconds[round] / 1e6);
        limit.push_back(bytes / timings.limit[round] / 1e6);
        if (!timings.copyLimit.empty())
            copyLimit.push_back(bytes / timings.copyLimit[round] / 1e6);
        if (!timings.diskLimit.empty()) {
            workLimit.push_back(bytes / timings.workLimit[round] / 1e6);
            diskLimit.push_back(bytes / timings.diskLimit[round] / 1e6);
        }
        overTheirs.push_back(theirSeconds[round] / timings.ours[round]);
        overLimit.push_back(timings.limit[round] / timings.ours[round]);
    }
    const bool diskBound = !diskLimit.empty() && Median(diskLimit) < Median(workLimit);
    return {name,
            mode,
            Median(ours),
            Median(theirs),
            Median(limit),
            copyLimit.empty() ? 0 : Median(copyLimit),
            workLimit.empty() ? 0 : Median(workLimit),
            diskLimit.empty() ? 0 : Median(diskLimit),
            SpreadOf(overTheirs),
            SpreadOf(overLimit),
            diskBound ? op.diskTarget : op.limitTarget,
            Median(timings.oursCachedMB),
            Median(theirCachedMB),
            measured.peakMB,
            measured.progressMessages};
}

// The heap a walk of the folder holds once it is done, in bytes.
std::size_t HeldByWalk(const std::string& folder)
{
    const auto inUse = [] {
        const struct mallinfo2 heap = ::mallinfo2();
        return heap.uordblks + heap.hblkhd;
    };
    const std::size_t before = inUse();
    FolderWalk walk;
    if (!WalkPaths({folder}, folder, {}, walk))
        throw std::runtime_error("the walk of " + folder + " failed");
    return inUse() - before;
}

// Shows that eviction works here: a cold row whose input stayed in memory
// would measure a warm run.
void CheckEviction(const std::string& path)
{
    WarmUp({path});
    const double warmShare = ResidentShare(path);
    const double warmSeconds = Seconds([&] { WarmUp({path}); });
    Evict({path});
    const double coldShare = ResidentShare(path);
    const double coldSeconds = Seconds([&] { WarmUp({path}); });
    std::printf("cold: %.0f%% of input resident after eviction (%.0f%% after reading it; a read takes %.2f s warm, "
                "%.2f s cold)\n",
                coldShare * 100, warmShare * 100, warmSeconds, coldSeconds);
    if (coldShare > 0.01)
        std::printf("eviction left the input in memory: the cold rows measure a warm cache\n");
}

} // namespace

int main(int argc, char* argv[])
{
    Options options;
    try {
        options = ParseOptions(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\nusage: partwright_bench [--size BYTES] [--rounds N] [--dir FOLDER] [--only NAME]\n",
                     error.what());
        return 2;
    }
    // A folder of its own, so that a second run beside this one takes none of its files.
    const fs::path dir = options.dir / ("partwright-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "ours");
    fs::create_directories(dir / "theirs");
    const std::string source = (dir / "data.bin").string();
    const std::string copy = (dir / "copy.bin").string();
    std::printf("making %llu random bytes and a copy in %s\n", static_cast<unsigned long long>(options.size),
                dir.c_str());
    MakeRandomFile(source, options.size);
    fs::copy_file(source, copy);

    const std::uint32_t partCount = static_cast<std::uint32_t>((options.size + kPartSize - 1) / kPartSize);
    const auto parts = [&](const std::string& folder) {
        std::vector<std::string> paths;
        for (std::uint32_t k = 1; k <= partCount; ++k)
            paths.push_back(PartPath(folder + "/data.bin", k));
        return paths;
    };
    const std::vector<std::string> ourParts = parts((dir / "ours").string());
    const std::string joined = (dir / "joined.bin").string();
    const auto splitOutputs = [&] {
        std::vector<std::string> files;
        for (const auto& folder : {dir / "ours", dir / "theirs"})
            for (const auto& entry : fs::directory_iterator(folder))
                files.push_back(entry.path().string());
        return files;
    };
    const auto removeOutputs = [&] {
        for (const auto& folder : {dir / "ours", dir / "theirs"})
            for (const auto& entry : fs::directory_iterator(folder))
                fs::remove(entry.path());
        fs::remove(joined);
    };
    const auto splitOurs = [&](CountingWindow& window) {
        SplitAndFlush(source, (dir / "ours/data.bin").string(), kPartSize, window.GetSafeHwnd());
        return window.progress;
    };

    // Split and join with the checksum file, through their jobs, as the
    // dialogs run them; every question answered yes.
    SetMessageBoxPresenter([](const std::string&, const std::string&, unsigned) { return IDOK; });
    const std::string ourList = (dir / "ours/data.bin.sha256").string();
    const auto splitChecked = [&](CountingWindow& window) {
        SplitThreadProc({source, (dir / "ours").string(), kPartSize, window.GetSafeHwnd(), true});
        return window.progress;
    };

    const auto hashOurs = [&](DigestAlgorithm algorithm) {
        return [&source, algorithm](CountingWindow& window) {
            CLargeFile file;
            file.Open(source, CFile::openReadExclusive);
            char digest[2 * CDigest::kMaxDigestSize + 1] = {};
            file.CalculateDigest(window.GetSafeHwnd(), algorithm, "", true, true, digest);
            return window.progress;
        };
    };

    // The parts of the source in a folder of their own, with the list
    // sha256sum writes of them, for the check of a list.
    const std::string listed = (dir / "listed").string();
    const std::string listedList = listed + "/data.bin.sha256";
    const auto makeListed = [&] {
        if (fs::exists(listedList))
            return;
        fs::create_directories(listed);
        CountingWindow window;
        SplitAndFlush(source, listed + "/data.bin", kPartSize, window.GetSafeHwnd());
        Run("cd '" + listed + "' && sha256sum data.bin.0* > data.bin.sha256 && sync data.bin.sha256");
    };

    // Many small files, of 1 byte to 32 KiB, and the list sha256sum writes of them.
    constexpr int kSmallFiles = 20000;
    const std::string small = (dir / "small").string();
    const std::string smallList = small + "/small.sha256";
    std::vector<std::string> smallFiles;
    std::vector<std::uint64_t> smallSizes;
    std::uint64_t smallBytes = 0;
    for (int k = 0; k < kSmallFiles; ++k) {
        smallFiles.push_back(small + "/f" + std::to_string(k));
        smallSizes.push_back(1 + (static_cast<std::uint64_t>(k) * 7919) % (32 << 10));
        smallBytes += smallSizes.back();
    }
    const auto makeSmall = [&] {
        if (fs::exists(smallList))
            return;
        fs::create_directories(small);
        const std::string bytes(32 << 10, 's');
        for (int k = 0; k < kSmallFiles; ++k) {
            FILE* file = std::fopen(smallFiles[k].c_str(), "wb");
            if (file == nullptr)
                throw std::runtime_error("cannot write " + smallFiles[k]);
            std::fwrite(bytes.data(), 1, 1 + (static_cast<std::size_t>(k) * 7919) % (32 << 10), file);
            std::fclose(file);
        }
        Run("cd '" + small + "' && find . -name 'f*' -print0 | xargs -0 sha256sum > small.sha256 && sync");
    };

    // The check of every file a list names, each of which must match.
    const auto checkList = [](const std::string& path, std::uint64_t files) {
        return [path, files](CountingWindow& window) {
            CLargeFile list;
            list.Open(path, CFile::openReadExclusive);
            ChecklistReport report;
            if (list.CheckDigests(window.GetSafeHwnd(), report) != OP_SUCCESS || report.matched != files)
                throw std::runtime_error("the check of " + path + " failed");
            return window.progress;
        };
    };

    // The source in 9,999 parts (with a small --size, as many as parts of
    // at least a byte make), with the checksum file the split writes of
    // them: a set that a lookup per part and line would take minutes over.
    constexpr std::uint64_t kManyParts = 9999;
    const std::string many = (dir / "many").string();
    const std::uint64_t manyPartSize = (options.size + kManyParts - 1) / kManyParts;
    const std::vector<std::string> manyParts = [&] {
        std::vector<std::string> paths;
        for (std::uint32_t k = 1; k <= (options.size + manyPartSize - 1) / manyPartSize; ++k)
            paths.push_back(PartPath(many + "/data.bin", k));
        return paths;
    }();
    const std::string manyList = many + "/data.bin.sha256";
    // Joined where the list names the whole file, for sha256sum -c to check it too.
    const std::string manyJoined = many + "/data.bin";
    const auto makeMany = [&] {
        fs::remove(manyJoined);
        if (fs::exists(manyList))
            return;
        fs::create_directories(many);
        CountingWindow window;
        SplitThreadProc({source, many, manyPartSize, window.GetSafeHwnd(), true});
    };
    const auto joinMany = [&](CountingWindow& window) {
        if (JoinThreadProc({manyParts, manyJoined, window.GetSafeHwnd()}) != 0)
            throw std::runtime_error("the checked join of many parts failed");
        return window.progress;
    };

    const auto copyLimit = [](const std::vector<std::string>& inputs, const std::string& output) {
        return [inputs, output](bool cold) { return CopyAtDiskSpeed(inputs, output, cold); };
    };
    // The copy with the sums of a checked split (a part every kPartSize
    // bytes) or join (each input a part) beside it.
    const auto checkedLimit = [](const std::vector<std::string>& inputs, const std::string& output,
                                 std::uint64_t partSize) {
        return [inputs, output, partSize](bool cold) { return CheckedCopyAtLimit(inputs, output, cold, partSize); };
    };
    // One core hashing the bytes from memory; cold, the disk may read slower
    // than that, and the limit is then its reading.
    const auto hashLimit = [&](DigestAlgorithm algorithm, const std::vector<std::string>& inputs) {
        return [&options, algorithm, inputs](bool cold) {
            const double hashing = Seconds([&] { HashOnOneCore(options.size, algorithm); });
            return cold ? std::max(hashing, ReadAtDiskSpeed(inputs, false)) : hashing;
        };
    };
    // Two cores hashing the bytes of the files, a digest each, from memory:
    // a list's check hashes two of its files at once. Cold, the disk may
    // read slower than that, and the limit is then its reading.
    const auto listLimit = [](const std::vector<std::string>& inputs) {
        return [inputs](bool cold) {
            std::vector<std::uint64_t> sizes;
            for (const std::string& input : inputs)
                sizes.push_back(fs::file_size(input));
            const double hashing = Seconds([&] { HashOnCores(sizes, DigestAlgorithm::SHA256, 2); });
            return cold ? std::max(hashing, ReadAtDiskSpeed(inputs, false)) : hashing;
        };
    };
    // The digest of the source against a peer that prints it.
    const auto digestRow = [&](const char* name, DigestAlgorithm algorithm, const std::string& peer,
                               bool measuredCold = true) {
        return Operation{.name = name,
                         .inputs = {source},
                         .ours = hashOurs(algorithm),
                         .theirs = peer + " '" + source + "' > /dev/null",
                         .limit = hashLimit(algorithm, {source}),
                         .limitTarget = 0.90,
                         .cleanUp = [] {},
                         .measuredCold = measuredCold};
    };
    // Folders hashed into a list of every file in them, as the checksum of
    // a folder writes one, and that list checked: 2,000 files of 1 KiB to
    // 64 MiB, 1 GiB in all, and 20,000 files of 4 KiB, made when first used.
    struct Folder {
        std::string label;
        std::string leaf;
        std::string path;
        std::vector<std::string> files;
        std::vector<std::uint64_t> sizes;
        std::uint64_t bytes = 0;
    };
    const auto folderOf = [&](const std::string& label, const std::string& leaf, std::vector<std::uint64_t> sizes) {
        Folder folder{label, leaf, (dir / leaf).string(), {}, std::move(sizes)};
        for (std::size_t k = 0; k < folder.sizes.size(); ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "/f%05zu", k);
            folder.files.push_back(folder.path + name);
            folder.bytes += folder.sizes[k];
        }
        return folder;
    };
    const auto makeFolder = [](const Folder& folder) {
        if (fs::exists(folder.path))
            return;
        fs::create_directories(folder.path);
        MakeRandomFiles(folder.files, folder.sizes);
    };
    // The list the checksum of a folder writes in it, named after it, and
    // the one its peer writes beside it; "sha256" or "md5".
    const auto folderList = [](const Folder& folder, const std::string& kind) {
        return folder.path + "/" + folder.leaf + "." + kind;
    };
    const auto peerList = [](const Folder& folder, const std::string& kind) { return folder.path + "." + kind; };
    // Walks the folder, writes the list under a name of its own (the engine
    // flushes it) and gives it its name, as the job does.
    const auto hashFolder = [&](const Folder& folder, DigestAlgorithm algorithm, const std::string& kind) {
        return [&folder, algorithm, list = folderList(folder, kind)](CountingWindow& window) {
            const std::string partial = list + ".partial";
            FolderWalk walk;
            if (!WalkPaths({folder.path}, CommonFolder({folder.path}), {list, partial}, walk)
                || walk.files.size() != folder.files.size())
                throw std::runtime_error("the walk of " + folder.path + " failed");
            CLargeFile file;
            if (!file.Open(partial, CFile::openCreateExclusive))
                throw std::runtime_error("cannot create " + partial);
            DigestListReport report;
            if (file.WriteDigests(window.GetSafeHwnd(), algorithm, walk, report) != OP_SUCCESS
                || report.written != folder.files.size())
                throw std::runtime_error("the list of " + folder.path + " failed");
            file.Close();
            RenameOver(partial, list);
            return window.progress;
        };
    };
    // Work on every file of the folder, set against two cores hashing the
    // files' bytes from memory; cold, the disk may read them slower than that.
    const auto folderOperation = [](const std::string& name, const Folder& folder, DigestAlgorithm algorithm,
                                    std::function<int(CountingWindow&)> ours, const std::string& theirs,
                                    std::function<void()> cleanUp) {
        return Operation{
            .name = name,
            .inputs = folder.files,
            .ours = std::move(ours),
            .theirs = theirs,
            .limit = [&folder, algorithm](bool) { return Seconds([&] { HashOnCores(folder.sizes, algorithm, 2); }); },
            .limitTarget = 0.85,
            .cleanUp = std::move(cleanUp),
            .bytes = folder.bytes,
            .diskLimit = [&folder] { return ReadAtDiskSpeed(folder.files, false); },
            .diskTarget = 0.90,
            .peakTargetMB = folder.files.size() >= 20000 ? 64.0 : 0.0,
            .fullRunRounds = 1};
    };
    // The folder hashed into a list, against find and xargs, one tool at a
    // time and two at once. Alone, xargs would put every name of a folder
    // of this size on one command line, and -P 2 would run one tool.
    const auto folderRow = [&](const std::string& name, const Folder& folder, DigestAlgorithm algorithm,
                               const std::string& kind) {
        const std::string peer = "cd '" + dir.string() + "' && find " + folder.leaf + " -type f -print0 | xargs -0 ";
        const std::string written = " > " + folder.leaf + "." + kind + " && sync " + folder.leaf + "." + kind;
        const std::vector<std::string> lists{folderList(folder, kind), peerList(folder, kind)};
        Operation op = folderOperation(name, folder, algorithm, hashFolder(folder, algorithm, kind),
                                       peer + kind + "sum" + written, [&folder, &makeFolder, lists] {
                                           makeFolder(folder);
                                           for (const std::string& list : lists) {
                                               fs::remove(list);
                                               fs::remove(list + ".partial");
                                           }
                                       });
        op.outputs = [lists] { return lists; };
        op.otherTheirs = peer + "-P 2 -n " + std::to_string(folder.files.size() / 16) + " " + kind + "sum" + written;
        op.otherName = name + " P2";
        return op;
    };
    // The folder's own list checked, against the tool run in the list's folder.
    const auto folderCheckRow = [&](const std::string& name, const Folder& folder, DigestAlgorithm algorithm,
                                    const std::string& kind) {
        const std::string list = folderList(folder, kind);
        // The folder's files alone: a list of the other kind there would be listed too.
        const std::vector<std::string> lists{folderList(folder, "sha256"), folderList(folder, "md5")};
        return folderOperation(name, folder, algorithm, checkList(list, folder.files.size()),
                               "cd '" + folder.path + "' && " + kind + "sum --quiet -c " + folder.leaf + "." + kind,
                               [&folder, &makeFolder, list, lists, write = hashFolder(folder, algorithm, kind)] {
                                   makeFolder(folder);
                                   if (fs::exists(list))
                                       return;
                                   for (const std::string& other : lists)
                                       fs::remove(other);
                                   CountingWindow window;
                                   write(window);
                               });
    };

    const std::vector<Operation> operations{
        {.name = "split",
         .inputs = {source},
         .ours = splitOurs,
         .theirs = "split -b 100M '" + source + "' '" + (dir / "theirs/x.").string() + "' && sync '"
                   + (dir / "theirs").string() + "'/x.*",
         .limit = copyLimit({source}, (dir / "theirs/limit.bin").string()),
         .limitTarget = 0.85,
         .cleanUp = removeOutputs,
         .outputs = splitOutputs},
        {.name = "join",
         .inputs = ourParts,
         .ours =
             [&](CountingWindow& window) {
                 CLargeFile file;
                 file.Open(joined, CFile::openCreateExclusive);
                 std::vector<JoinSource> sources;
                 for (const std::string& part : ourParts)
                     sources.push_back({part, fs::file_size(part)});
                 file.JoinFiles(sources, window.GetSafeHwnd());
                 file.Close();
                 Flush({joined});
                 return window.progress;
             },
         .theirs = "cat '" + (dir / "ours").string() + "'/data.bin.* > '" + joined + "' && sync '" + joined + "'",
         .limit = copyLimit(ourParts, joined),
         .limitTarget = 0.85,
         .cleanUp =
             [&] {
                 fs::remove(joined);
                 if (!fs::exists(ourParts.front())) {
                     CountingWindow window;
                     splitOurs(window);
                 }
             },
         .outputs = [&] { return std::vector{joined}; }},
        {.name = "split checked",
         .inputs = {source},
         .ours = splitChecked,
         .theirs = "split -b 100M '" + source + "' '" + (dir / "theirs/x.").string() + "' && cd '"
                   + (dir / "theirs").string() + "' && sha256sum x.* > x.sha256 && sync x.*",
         .limit = checkedLimit({source}, (dir / "theirs/limit.bin").string(), kPartSize),
         .limitTarget = 0.90,
         .copyLimit = copyLimit({source}, (dir / "theirs/limit.bin").string()),
         .cleanUp = removeOutputs,
         .outputs = splitOutputs},
        {.name = "join checked",
         .inputs = ourParts,
         .ours =
             [&](CountingWindow& window) {
                 JoinThreadProc({ourParts, joined, window.GetSafeHwnd()});
                 return window.progress;
             },
         .theirs = "cd '" + (dir / "ours").string() + "' && cat data.bin.0* > '" + joined
                   + "' && sha256sum --quiet --ignore-missing -c data.bin.sha256 && sync '" + joined + "'",
         .limit = checkedLimit(ourParts, joined, 0),
         .limitTarget = 0.90,
         .copyLimit = copyLimit(ourParts, joined),
         .cleanUp =
             [&] {
                 fs::remove(joined);
                 if (!fs::exists(ourList)) {
                     CountingWindow window;
                     splitChecked(window);
                 }
             },
         .outputs = [&] { return std::vector{joined}; }},
        // Against cat of the parts and sha256sum -c of the list, which reads every part again and the joined file.
        {.name = kManyRow,
         .inputs = manyParts,
         .ours = joinMany,
         .theirs = "cd '" + many + "' && cat data.bin.[0-9]* > data.bin && sha256sum --quiet -c data.bin.sha256 && sync "
                   "data.bin",
         .limit = copyLimit(manyParts, manyJoined),
         .limitTarget = 0.85,
         .cleanUp = makeMany,
         .outputs = [&] { return std::vector{manyJoined}; }},
        {.name = "compare",
         .inputs = {source, copy},
         .ours =
             [&](CountingWindow& window) {
                 CLargeFile file;
                 file.Open(source, CFile::openReadExclusive);
                 file.CompareFile(copy, window.GetSafeHwnd());
                 return window.progress;
             },
         .theirs = "cmp -s '" + source + "' '" + copy + "'",
         .limit =
             [&](bool cold) {
                 return cold ? ReadAtDiskSpeed({source, copy}, true)
                             : Seconds([&] { ReadSideBySide({source, copy}); });
             },
         .limitTarget = 0.80,
         .cleanUp = [] {}},
        digestRow("md5 vs md5sum", DigestAlgorithm::MD5, "md5sum"),
        digestRow("md5 vs openssl md5", DigestAlgorithm::MD5, "openssl md5", false),
        digestRow("sha256 vs sha256sum", DigestAlgorithm::SHA256, "sha256sum"),
        digestRow("sha512 vs sha512sum", DigestAlgorithm::SHA512, "sha512sum"),
        {.name = "sha256 check list",
         .inputs = parts(listed),
         .ours = checkList(listedList, partCount),
         .theirs = "cd '" + listed + "' && sha256sum --quiet -c data.bin.sha256",
         .limit = listLimit(parts(listed)),
         .limitTarget = 0.90,
         .cleanUp = makeListed},
        {.name = "check small files",
         .inputs = smallFiles,
         .ours = checkList(smallList, kSmallFiles),
         .theirs = "cd '" + small + "' && sha256sum --quiet -c small.sha256",
         // The slower of two cores hashing the same files and reading every
         // file whole through the page cache, from it or, cold, from the disk:
         // a file this short is read in one request, with no reading ahead of
         // the hashing to be had.
         .limit =
             [&](bool) {
                 return std::max(Seconds([&] { HashOnCores(smallSizes, DigestAlgorithm::SHA256, 2); }),
                                 Seconds([&] { WarmUp(smallFiles); }));
             },
         .limitTarget = 0.25,
         .cleanUp = makeSmall,
         .bytes = smallBytes},
    };

    CheckEviction(source);
    std::vector<Row> rows;
    // The warm seconds of the checked join of many parts, and of the same
    // job with the list moved aside (an unchecked join), in turn: before
    // the first byte, and in all.
    struct JoinTimes {
        std::vector<double> toFirstByte;
        std::vector<double> whole;
    } manyChecked, manyUnchecked;
    struct Peak {
        std::string name;
        double peakMB;
        double targetMB;
        bool ownPeak;
    };
    std::vector<Peak> peaks;
    const auto measureRow = [&](const Operation& op) {
        if (!op.name.starts_with(options.only))
            return;
        const int rounds =
            op.fullRunRounds > 0 && options.only.empty() ? std::min(options.rounds, op.fullRunRounds) : options.rounds;
        // What earlier rows left behind is given back first, so that the
        // row's peak is its own and the little the process holds besides.
        const bool peakRestarted = op.peakTargetMB > 0 && RestartPeak();
        const Measured measured = Measure(op, rounds);
        const std::uint64_t bytes = op.bytes != 0 ? op.bytes : options.size;
        if (op.name == kManyRow) {
            for (int round = 0; round < options.rounds; ++round) {
                for (const bool checked : {true, false}) {
                    makeMany();
                    if (!checked)
                        fs::rename(manyList, manyList + ".aside");
                    Prepare(manyParts, false);
                    CountingWindow window;
                    const auto start = std::chrono::steady_clock::now();
                    JoinTimes& times = checked ? manyChecked : manyUnchecked;
                    times.whole.push_back(Seconds([&] { joinMany(window); }));
                    times.toFirstByte.push_back(std::chrono::duration<double>(*window.started - start).count());
                    if (!checked)
                        fs::rename(manyList + ".aside", manyList);
                }
            }
            fs::remove(manyJoined);
        }
        for (const bool cold : {false, true}) {
            if (cold && !op.measuredCold)
                continue;
            const char* mode = cold ? "cold" : "warm";
            const Timings& timings = cold ? measured.cold : measured.warm;
            rows.push_back(
                Summarize(op, op.name, mode, bytes, timings, timings.theirs, timings.theirsCachedMB, measured));
            if (op.otherTheirs.empty())
                continue;
            Row other =
                Summarize(op, op.otherName, mode, bytes, timings, timings.other, timings.otherCachedMB, measured);
            // Its limits are the row's above, said once under the table.
            other.workLimitMBs = other.diskLimitMBs = 0;
            rows.push_back(other);
        }
        if (op.peakTargetMB > 0)
            peaks.push_back({op.name, PeakSinceRestartMB(), op.peakTargetMB, peakRestarted});
        std::fflush(stdout);
    };
    for (const Operation& op : operations)
        measureRow(op);
    // The folders' names, and the operations' copies of them, are made only
    // now, and each once, so that they stay out of the peak memory of the
    // rows above.
    const Folder spreadFolder =
        folderOf("folder 1G", "folder-1g", SpreadSizes(2000, 1ull << 30, 1 << 10, 64ull << 20, 20270104));
    const Folder smallFolder = folderOf("folder 4K", "folder-4k", std::vector<std::uint64_t>(20000, 4 << 10));
    std::vector<Operation> folderOperations;
    folderOperations.reserve(8);
    for (const Folder* folder : {&spreadFolder, &smallFolder})
        for (const auto& [kind, algorithm] :
             {std::pair("sha256", DigestAlgorithm::SHA256), std::pair("md5", DigestAlgorithm::MD5)})
            folderOperations.push_back(folderRow(folder->label + " " + kind, *folder, algorithm, kind));
    for (const Folder* folder : {&spreadFolder, &smallFolder})
        for (const auto& [kind, algorithm] :
             {std::pair("sha256", DigestAlgorithm::SHA256), std::pair("md5", DigestAlgorithm::MD5)})
            folderOperations.push_back(folderCheckRow(folder->label + " " + kind + " -c", *folder, algorithm, kind));
    for (const Operation& op : folderOperations)
        measureRow(op);

    std::printf("\nlimit: the same work at the machine's limit, measured in the same round\n"
                "  split, join: the fastest of three copies of the input to one new file, flushed: 4 MiB direct writes four in\n"
                "    flight; 4 MiB writes through the cache and the kernel's copy, both sent on to the disk in 8 MiB steps as\n"
                "    written; read from the cache, or cold, past it\n"
                "  split checked, join checked: the copy through the cache with SHA-256 of each part and of the whole on two\n"
                "    threads beside it (the copy alone: the line under the table)\n"
                "  compare: warm, reading both files side by side from the cache; cold, the disk's best read of both\n"
                "  md5, sha256, sha512: one core's hashing; check list, check small files: two cores'; cold, the disk's\n"
                "    best read when it is slower\n"
                "  folder: two cores hashing each file's bytes from memory; cold, the disk's best read of the files one after\n"
                "    the other where that is slower (both under the table): target 0.85 of the hashing, 0.90 of the disk\n"
                "  the disk's best read: the fastest of 4 MiB direct requests one at a time, four in flight, and reading\n"
                "    through the cache with the system's read-ahead, dropped behind; compare's both files at once, or one\n"
                "    after the other\n"
                "folder 1G: 2,000 files of 1 KiB to 64 MiB, 1 GiB; 4K: 20,000 files of 4 KiB; hashed into a list in the\n"
                "  folder against find -print0 | xargs -0 sha256sum (P2: xargs -P 2, 16 runs); -c: that list checked\n"
                "/theirs, /limit: medians of the per-round ratios of ours over them, with their range\n"
                "cached MB: what a run left in the page cache that was not there before it, ours / theirs\n");
    std::printf("%-19s %-5s %7s %7s %7s %17s %17s %6s %13s %8s %8s\n", "operation", "input", "ours", "theirs",
                "limit", "/theirs", "/limit", "target", "cached MB", "peak MB", "progress");
    double worst = 1e9;
    for (const Row& row : rows) {
        std::printf("%-19s %-5s %7.0f %7.0f %7.0f %5.2f (%4.2f-%4.2f) %5.2f (%4.2f-%4.2f) %6.2f %6.0f/%-6.0f %8.1f %8d\n",
                    row.name.c_str(), row.mode, row.oursMBs, row.theirsMBs, row.limitMBs, row.overTheirs.median,
                    row.overTheirs.low, row.overTheirs.high, row.overLimit.median, row.overLimit.low,
                    row.overLimit.high, row.limitTarget, row.oursCachedMB, row.theirsCachedMB, row.peakMB,
                    row.progressMessages);
        worst = std::min({worst, row.overTheirs.median / kPeerTarget, row.overLimit.median / row.limitTarget});
    }
    for (const Row& row : rows) {
        if (row.copyLimitMBs > 0)
            std::printf("%-19s %-5s the copy alone at its limit: %.0f MB/s, ours %.2f of it\n", row.name.c_str(),
                        row.mode, row.copyLimitMBs, row.oursMBs / row.copyLimitMBs);
        if (row.diskLimitMBs > 0)
            std::printf("%-19s %-5s two cores hashing %.0f MB/s, the disk's best read %.0f MB/s: the %s bounds it\n",
                        row.name.c_str(), row.mode, row.workLimitMBs, row.diskLimitMBs,
                        row.diskLimitMBs < row.workLimitMBs ? "disk" : "hashing");
    }
    for (const Peak& peak : peaks) {
        std::printf("%-19s peak of the process %s %.1f MB (target: under %.0f MB)\n", peak.name.c_str(),
                    peak.ownPeak ? "while it ran" : "by its end", peak.peakMB, peak.targetMB);
        worst = std::min(worst, peak.targetMB / peak.peakMB);
    }
    if (!peaks.empty()) {
        const double held = static_cast<double>(HeldByWalk(smallFolder.path));
        const double perName = held / static_cast<double>(smallFolder.files.size());
        std::printf("%-19s %zu names of %zu bytes held in %.2f MB, %.0f bytes a name: a million such names %.0f MB\n",
                    "folder walk", smallFolder.files.size(),
                    fs::path(smallFolder.files.front()).filename().string().size(), held / 1e6, perName, perName);
    }
    if (!manyChecked.whole.empty()) {
        const double checked = Median(manyChecked.toFirstByte);
        const double unchecked = Median(manyUnchecked.toFirstByte);
        std::printf("%-20s %zu parts, warm, checked and without the list: first byte after %.2f s and %.2f s, "
                    "%+.2f s (target: at most %+.2f s); joined in %.2f s and %.2f s\n",
                    kManyRow, manyParts.size(), checked, unchecked, checked - unchecked, kManyAllowance,
                    Median(manyChecked.whole), Median(manyUnchecked.whole));
        worst = std::min(worst, (unchecked + kManyAllowance) / checked);
    }
    const DialogResult dialog = options.only.empty() || options.only == "dialog"
                                    ? MeasureDialogSplit(argv[0], source, (dir / "ours").string(), options.rounds)
                                    : DialogResult{};
    if (dialog.ran) {
        std::printf("%-20s engine %.2f s, through the Split dialog %.2f s: ratio %.2f, spread %.2f-%.2f "
                    "(target 0.95)\n",
                    "split via dialog", dialog.engineSeconds, dialog.dialogSeconds, dialog.ratio.median,
                    dialog.ratio.low, dialog.ratio.high);
        worst = std::min(worst, dialog.ratio.median / 0.95);
    }
    fs::remove_all(dir);
    std::printf("worst ratio %.2f\n", worst);
    return 0;
}
