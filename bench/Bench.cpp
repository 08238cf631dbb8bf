// Throughput of the four engines against the tools a Linux user would reach
// for, measured in one run, alternating ours and theirs round by round.
//
//   partwright_bench [--size BYTES] [--rounds N] [--dir FOLDER]

#include "bench/BenchSupport.h"
#include "core/LargeFile.h"
#include "split/SplitNames.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace bench;

namespace {

constexpr std::uint64_t kPartSize = 100ull << 20;

struct Operation {
    std::string name;
    double target; // the least acceptable throughput ratio, ours over theirs
    std::vector<std::string> inputs;
    std::function<int(CountingWindow&)> ours; // returns progress messages
    std::string theirs;                       // a shell command
    std::function<void()> cleanUp;
};

struct Row {
    std::string name;
    double target;
    double oursMBs;
    double theirsMBs;
    double ratio;
    double peakMB;
    int progressMessages;
};

double PeakResidentMB()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

Row Measure(const Operation& op, std::uint64_t bytes, int rounds)
{
    std::vector<double> ours, theirs, ratios;
    int messages = 0;
    for (int round = 0; round < rounds; ++round) {
        // Ours first in even rounds, theirs first in odd ones.
        double oursSeconds = 0;
        double theirsSeconds = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const bool oursNow = (turn == 0) == (round % 2 == 0);
            op.cleanUp();
            WarmUp(op.inputs);
            if (oursNow) {
                CountingWindow window;
                oursSeconds = Seconds([&] { messages = op.ours(window); });
            } else {
                theirsSeconds = Seconds([&] { Run(op.theirs); });
            }
        }
        ours.push_back(bytes / oursSeconds / 1e6);
        theirs.push_back(bytes / theirsSeconds / 1e6);
        ratios.push_back(theirsSeconds / oursSeconds);
    }
    op.cleanUp();
    return {op.name, op.target, Median(ours), Median(theirs), Median(ratios), PeakResidentMB(), messages};
}

} // namespace

int main(int argc, char* argv[])
{
    const Options options = ParseOptions(argc, argv);
    const fs::path dir = options.dir / "partwright-bench";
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
        {"split", 0.95, {source}, splitOurs,
         "split -b 100M '" + source + "' '" + (dir / "theirs/x.").string() + "' && sync '" + (dir / "theirs").string()
             + "'/x.*",
         removeOutputs},
        {"join", 0.95, ourParts,
         [&](CountingWindow& window) {
             CLargeFile file;
             file.Open(joined, CFile::openCreateExclusive);
             file.JoinFiles(ourParts, window.GetSafeHwnd(), options.size);
             file.Close();
             Flush({joined});
             return window.progress;
         },
         "cat '" + (dir / "ours").string() + "'/data.bin.* > '" + joined + "' && sync '" + joined + "'",
         [&] {
             fs::remove(joined);
             if (!fs::exists(ourParts.front())) {
                 CountingWindow window;
                 splitOurs(window);
             }
         }},
        {"compare", 5.0, {source, copy},
         [&](CountingWindow& window) {
             CLargeFile file;
             file.Open(source, CFile::openReadExclusive);
             file.CompareFile(copy, window.GetSafeHwnd());
             return window.progress;
         },
         "cmp -s '" + source + "' '" + copy + "'", [] {}},
        {"md5 vs md5sum", 1.03, {source},
         md5Ours,
         "md5sum '" + source + "' > /dev/null", [] {}},
        {"md5 vs openssl md5", 1.0, {source},
         md5Ours,
         "openssl md5 '" + source + "' > /dev/null", [] {}},
    };

    std::vector<Row> rows;
    for (const Operation& op : operations) {
        rows.push_back(Measure(op, options.size, options.rounds));
        std::fflush(stdout);
    }

    std::printf("\n%-20s %12s %12s %8s %8s %12s %10s\n", "operation", "ours MB/s", "theirs MB/s", "ratio", "target",
                "peak RSS MB", "progress");
    double worst = 1e9;
    for (const Row& row : rows) {
        std::printf("%-20s %12.0f %12.0f %8.2f %8.2f %12.1f %10d\n", row.name.c_str(), row.oursMBs, row.theirsMBs,
                    row.ratio, row.target, row.peakMB, row.progressMessages);
        worst = std::min(worst, row.ratio / row.target);
    }
    const DialogResult dialog = MeasureDialogSplit(argv[0], source, (dir / "ours").string(), options.rounds);
    if (dialog.ran) {
        std::printf("%-20s engine %.2f s, through the Split dialog %.2f s: ratio %.2f (target 0.95)\n",
                    "split via dialog", dialog.engineSeconds, dialog.dialogSeconds,
                    dialog.engineSeconds / dialog.dialogSeconds);
        worst = std::min(worst, dialog.engineSeconds / dialog.dialogSeconds / 0.95);
    }
    fs::remove_all(dir);
    std::printf("worst ratio %.2f\n", worst);
    return 0;
}
