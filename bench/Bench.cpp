// Throughput of the four engines against the tools a Linux user would reach
// for, measured in one run, alternating ours and theirs round by round, once
// with the inputs in memory (warm) and once with them read from the disk (cold).
//
//   partwright_bench [--size BYTES] [--rounds N] [--dir FOLDER] [--only NAME]

#include "bench/BenchSupport.h"
#include "core/LargeFile.h"
#include "split/SplitNames.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace bench;

namespace {

constexpr std::uint64_t kPartSize = 100ull << 20;

// A target is the least acceptable throughput ratio, ours over theirs.
struct Operation {
    std::string name;
    std::vector<std::string> inputs;
    std::function<int(CountingWindow&)> ours; // returns progress messages
    std::string theirs;                       // a shell command
    std::function<void()> cleanUp;
    double warmTarget;
    std::optional<double> coldTarget = {};         // none: not measured cold
    std::optional<double> coldOverWarmTarget = {}; // ours cold over ours warm
};

// Seconds of each side, one figure per round.
struct Timings {
    std::vector<double> ours;
    std::vector<double> theirs;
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
    double target;
    double oursMBs;
    double theirsMBs;
    Spread ratio;
    double peakMB;
    int progressMessages;
};

double PeakResidentMB()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

Measured Measure(const Operation& op, int rounds)
{
    Measured measured;
    for (int round = 0; round < rounds; ++round) {
        // Every four rounds take each order once: ours or theirs first, warm or cold first.
        const bool oursFirst = round % 2 == 0;
        const bool warmFirst = round / 2 % 2 == 0;
        for (int pass = 0; pass < 2; ++pass) {
            const bool cold = (pass == 0) != warmFirst;
            if (cold && !op.coldTarget)
                continue;
            Timings& timings = cold ? measured.cold : measured.warm;
            for (int turn = 0; turn < 2; ++turn) {
                op.cleanUp();
                Prepare(op.inputs, cold);
                if ((turn == 0) == oursFirst) {
                    CountingWindow window;
                    timings.ours.push_back(Seconds([&] { measured.progressMessages = op.ours(window); }));
                } else {
                    timings.theirs.push_back(Seconds([&] { Run(op.theirs); }));
                }
            }
        }
    }
    op.cleanUp();
    measured.peakMB = PeakResidentMB();
    return measured;
}

Row Summarize(const std::string& name, const char* mode, double target, std::uint64_t bytes, const Timings& timings,
              const Measured& measured)
{
    std::vector<double> ours, theirs, ratios;
    for (std::size_t round = 0; round < timings.ours.size(); ++round) {
        ours.push_back(bytes / timings.ours[round] / 1e6);
        theirs.push_back(bytes / timings.theirs[round] / 1e6);
        ratios.push_back(timings.theirs[round] / timings.ours[round]);
    }
    return {name, mode, target, Median(ours), Median(theirs), SpreadOf(ratios), measured.peakMB,
            measured.progressMessages};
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

    const auto md5Ours = [&](CountingWindow& window) {
        CLargeFile file;
        file.Open(source, CFile::openReadExclusive);
        char digest[33];
        file.CalculateMD5(window.GetSafeHwnd(), "", true, true, digest);
        return window.progress;
    };

    const std::vector<Operation> operations{
        {.name = "split",
         .inputs = {source},
         .ours = splitOurs,
         .theirs = "split -b 100M '" + source + "' '" + (dir / "theirs/x.").string() + "' && sync '"
                   + (dir / "theirs").string() + "'/x.*",
         .cleanUp = removeOutputs,
         .warmTarget = 0.95,
         .coldTarget = 0.95},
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
         .cleanUp =
             [&] {
                 fs::remove(joined);
                 if (!fs::exists(ourParts.front())) {
                     CountingWindow window;
                     splitOurs(window);
                 }
             },
         .warmTarget = 0.95,
         .coldTarget = 0.95},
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
         .cleanUp = [] {},
         .warmTarget = 5.0,
         .coldTarget = 2.0},
        {.name = "md5 vs md5sum",
         .inputs = {source},
         .ours = md5Ours,
         .theirs = "md5sum '" + source + "' > /dev/null",
         .cleanUp = [] {},
         .warmTarget = 1.03,
         .coldTarget = 1.25,
         .coldOverWarmTarget = 0.90},
        {.name = "md5 vs openssl md5",
         .inputs = {source},
         .ours = md5Ours,
         .theirs = "openssl md5 '" + source + "' > /dev/null",
         .cleanUp = [] {},
         .warmTarget = 1.0},
    };

    CheckEviction(source);
    std::vector<Row> rows;
    for (const Operation& op : operations) {
        if (!op.name.starts_with(options.only))
            continue;
        const Measured measured = Measure(op, options.rounds);
        rows.push_back(Summarize(op.name, "warm", op.warmTarget, options.size, measured.warm, measured));
        if (op.coldTarget)
            rows.push_back(Summarize(op.name, "cold", *op.coldTarget, options.size, measured.cold, measured));
        // Named by our side alone ("md5 ours"): theirs takes no part in it.
        if (op.coldOverWarmTarget)
            rows.push_back(Summarize(op.name.substr(0, op.name.find(' ')) + " ours", "cold/warm",
                                     *op.coldOverWarmTarget, options.size, {measured.cold.ours, measured.warm.ours},
                                     measured));
        std::fflush(stdout);
    }

    std::printf("\ncold/warm: ours with the input read from the disk against ours with it in memory\n");
    std::printf("%-20s %-9s %10s %12s %7s %11s %7s %12s %9s\n", "operation", "inputs", "ours MB/s", "theirs MB/s",
                "ratio", "spread", "target", "peak RSS MB", "progress");
    double worst = 1e9;
    for (const Row& row : rows) {
        std::printf("%-20s %-9s %10.0f %12.0f %7.2f %5.2f-%-5.2f %7.2f %12.1f %9d\n", row.name.c_str(), row.mode,
                    row.oursMBs, row.theirsMBs, row.ratio.median, row.ratio.low, row.ratio.high, row.target,
                    row.peakMB, row.progressMessages);
        worst = std::min(worst, row.ratio.median / row.target);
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
