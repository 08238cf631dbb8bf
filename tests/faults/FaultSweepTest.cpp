// Every read, write, open and close of a small multi-block run of each job,
// failed in turn: nothing crashes, the protocol stays paired, the person is
// told the right thing, and no byte that was already safe is lost.

#include "checksum/ChecksumJob.h"
#include "compare/CompareJob.h"
#include "core/BlockReader.h"
#include "core/PartNames.h"
#include "core/Protocol.h"
#include "join/JoinJob.h"
#include "platform/FileFaults.h"
#include "split/SplitJob.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

using namespace testing_support;

namespace {

constexpr std::size_t B = TRANSFER_BLOCK_SIZE;

// One job on real files, and what its outcome must look like.
struct Scenario {
    const char* name;
    std::map<std::string, std::string> files; // name -> bytes, made before each run
    std::function<void(const TempDir&, HWND)> run;
    // The text the job must show when the call of that kind, number k, fails with error.
    std::function<std::string(const TempDir&, FileCall, int k, int error)> expectedText;
    // Checks what is on disk after any run, failed or not.
    std::function<void(const TempDir&)> checkFiles;
};

std::string OpenFailed(const std::string& text, const std::string& path, int error)
{
    return FileFailure(text, path, Reason(error));
}

// Checks that the protocol's start and finish come in one pair, or not at all.
void ExpectPaired(const std::vector<std::string>& protocol)
{
    const auto starts = std::count(protocol.begin(), protocol.end(), "start");
    const auto ends = std::count(protocol.begin(), protocol.end(), "end");
    EXPECT_LE(starts, 1);
    EXPECT_EQ(starts, ends);
    if (starts == 1) {
        EXPECT_EQ(protocol.front(), "start");
        EXPECT_EQ(protocol.back(), "end");
    }
}

bool IsPrefix(const std::string& part, const std::string& whole)
{
    return part.size() <= whole.size() && whole.compare(0, part.size(), part) == 0;
}

std::vector<Scenario> Scenarios()
{
    const std::string source = RandomBytes(2 * B + 100, 1);
    const std::string a = RandomBytes(B + 10, 2);
    const std::string b = RandomBytes(10, 3);
    const std::string c = RandomBytes(B, 4);
    const std::string compared = RandomBytes(2 * B + 5, 5);
    // Three requests of the checksum's reading thread.
    const std::string hashed = RandomBytes(2 * BlockReader::kBlocksPerRead * B + 5, 6);

    Scenario split{
        "split",
        {{"src", source}},
        [](const TempDir& dir, HWND hWnd) { SplitThreadProc({dir / "src", dir / "out", B, hWnd}); },
        [](const TempDir& dir, FileCall call, int k, int error) -> std::string {
            switch (call) {
            case FileCall::Open:
            case FileCall::Lock:
                return k == 1 ? OpenFailed("Fail to open the source file!", dir / "src", error)
                              : OpenFailed("Fail to create the file", PartPath(dir / "out/src", k - 1), error);
            case FileCall::Read:
            case FileCall::DirectRead:
                return "Fail to read file " + (dir / "src") + "!\n" + Reason(error);
            case FileCall::Write:
                // Each part takes a block and a write of the rest: 0 bytes, 0 bytes, then 100 alone.
                return "Fail to write file " + PartPath(dir / "out/src", (k + 1) / 2) + "!\n" + Reason(error);
            case FileCall::Close:
#ifdef _WIN32
                // Each part is flushed before it is closed: its close loses nothing.
                return "Succeed in splitting the file!";
#endif
            case FileCall::Flush:
            case FileCall::FlushRange:
                return "Fail to write file " + PartPath(dir / "out/src", k) + "!\n" + Reason(error);
            }
            return {};
        },
        [source](const TempDir& dir) {
            EXPECT_EQ(ReadFile(dir / "src"), source);
            // Parts before the last one present are whole; the last is a prefix of its share.
            std::uint32_t present = 0;
            while (Exists(PartPath(dir / "out/src", present + 1)))
                ++present;
            for (std::uint32_t k = 1; k <= present; ++k) {
                const std::string share = source.substr((k - 1) * B, B);
                const std::string part = ReadFile(PartPath(dir / "out/src", k));
                if (k < present) {
                    EXPECT_EQ(part, share) << "part " << k;
                } else {
                    EXPECT_TRUE(IsPrefix(part, share)) << "part " << k;
                }
            }
        },
    };
    Scenario join{
        "join",
        {{"a", a}, {"b", b}, {"c", c}},
        [](const TempDir& dir, HWND hWnd) { JoinThreadProc({{dir / "a", dir / "b", dir / "c"}, dir / "joined", hWnd}); },
        [](const TempDir& dir, FileCall call, int k, int error) -> std::string {
            const std::string sources[] = {dir / "a", dir / "b", dir / "c"};
            switch (call) {
            case FileCall::Open:
            case FileCall::Lock:
                return k <= 3 ? "Fail to open file " + sources[k - 1] + "!\n" + Reason(error)
                    : k == 4  ? OpenFailed("Fail to open the destination file!", dir / "joined", error)
                              : OpenFailed("Fail to open the source file!", sources[k - 5], error);
            case FileCall::Read: {
                // Reads: a in two blocks, b in one, c in two (the last brings 0 bytes).
                const int source = k <= 2 ? 0 : k == 3 ? 1 : 2;
                return "Fail to read file " + sources[source] + "!\n" + Reason(error);
            }
            default:
                return "Fail to write file " + (dir / "joined") + "!\n" + Reason(error);
            }
        },
        [a, b, c](const TempDir& dir) {
            EXPECT_EQ(ReadFile(dir / "a"), a);
            EXPECT_EQ(ReadFile(dir / "b"), b);
            EXPECT_EQ(ReadFile(dir / "c"), c);
            if (Exists(dir / "joined")) {
                EXPECT_TRUE(IsPrefix(ReadFile(dir / "joined"), a + b + c));
            }
        },
    };
    Scenario compare{
        "compare",
        {{"one", compared}, {"two", compared}},
        [](const TempDir& dir, HWND hWnd) {
            // Without its reading thread, so that the k-th read is known.
            RefuseThreads();
            CompareThreadProc({dir / "one", dir / "two", hWnd});
        },
        [](const TempDir& dir, FileCall call, int k, int error) -> std::string {
            switch (call) {
            case FileCall::Open:
            case FileCall::Lock:
                return OpenFailed("Fail to open the file!", k == 1 ? dir / "one" : dir / "two", error);
            case FileCall::Read:
                // Reads alternate: the first file, then the second.
                return "Fail to read file " + (k % 2 ? dir / "one" : dir / "two") + "!\n" + Reason(error);
            default:
                // Files only read lose nothing when their close fails.
                return "No difference is found between the files!";
            }
        },
        [compared](const TempDir& dir) {
            EXPECT_EQ(ReadFile(dir / "one"), compared);
            EXPECT_EQ(ReadFile(dir / "two"), compared);
        },
    };
    Scenario checksum{
        "checksum",
        {{"f", hashed}},
        [](const TempDir& dir, HWND hWnd) { ChecksumThreadProc({dir / "f", hWnd}); },
        [](const TempDir& dir, FileCall call, int, int error) -> std::string {
            return OpenFailed(call == FileCall::Read ? "Fail to calculate the checksum!" : "Fail to open the file!",
                              dir / "f", error);
        },
        [hashed](const TempDir& dir) { EXPECT_EQ(ReadFile(dir / "f"), hashed); },
    };
    return {split, join, compare, checksum};
}

void MakeFiles(const TempDir& dir, const Scenario& scenario)
{
    for (const auto& [name, bytes] : scenario.files)
        WriteFile(dir / name, bytes);
    std::filesystem::create_directory(dir / "out");
}

} // namespace

TEST(FaultSweepTest, EveryFileCallOfEveryJobFailsSafely)
{
    for (const Scenario& scenario : Scenarios()) {
        SCOPED_TRACE(scenario.name);
        // A clean run counts the calls to sweep over.
        std::map<FileCall, int> calls;
        {
            TempDir dir;
            MakeFiles(dir, scenario);
            ScriptedBoxes boxes;
            RecordingWindow window;
            ResetFileCalls();
            scenario.run(dir, window.GetSafeHwnd());
            for (const FileCall call :
                 {FileCall::Open, FileCall::Lock, FileCall::Read, FileCall::Write, FileCall::Close, FileCall::Flush})
                calls[call] = FileCallCount(call);
            ASSERT_GT(calls[FileCall::Read], 2);
        }
        for (const auto& [call, count] : calls) {
            for (int k = 1; k <= count; ++k) {
                for (const int error : {kIoError, kDiskFull, kAccessDenied}) {
                    SCOPED_TRACE("call kind " + std::to_string(static_cast<int>(call)) + ", number "
                                 + std::to_string(k) + ", " + Reason(error));
                    TempDir dir;
                    MakeFiles(dir, scenario);
                    ScriptedBoxes boxes;
                    RecordingWindow window;
                    ArmFileFault(call, k, error);
                    scenario.run(dir, window.GetSafeHwnd());
                    ResetFileCalls();

                    ExpectPaired(window.Protocol());
                    ASSERT_FALSE(boxes.shown.empty());
                    EXPECT_EQ(boxes.shown.back().text, scenario.expectedText(dir, call, k, error));
                    scenario.checkFiles(dir);
                }
            }
        }
    }
}

namespace {

// Where each poll of a split falls: the bytes read by then and the part being written.
std::vector<std::pair<std::uint64_t, std::uint32_t>> SplitPolls(std::uint64_t length, std::uint64_t partSize)
{
    std::vector<std::pair<std::uint64_t, std::uint32_t>> polls;
    std::uint64_t done = 0;
    const auto parts = static_cast<std::uint32_t>((length + partSize - 1) / partSize);
    for (std::uint32_t k = 1; k <= parts; ++k) {
        const std::uint64_t reads = partSize / B + 1;
        for (std::uint64_t r = 1; r <= reads; ++r) {
            const std::uint64_t wanted = r < reads ? B : partSize % B;
            const std::uint64_t n = std::min(wanted, length - done);
            done += n;
            if (n < wanted)
                break;
            polls.emplace_back(done, k);
        }
    }
    return polls;
}

// The bytes a join has copied at each of its polls.
std::vector<std::uint64_t> JoinPolls(const std::vector<std::uint64_t>& sizes)
{
    std::vector<std::uint64_t> polls;
    std::uint64_t done = 0;
    for (std::uint64_t left : sizes) {
        for (;;) {
            const std::uint64_t n = std::min<std::uint64_t>(B, left);
            done += n;
            left -= n;
            if (n < B)
                break;
            polls.push_back(done);
        }
    }
    return polls;
}

// Queues a cancel so that the poll-th poll of the next operation finds it.
void CancelAtPoll(std::size_t poll)
{
    DrainThreadQueue();
    for (std::size_t i = 1; i < poll; ++i)
        PostThreadMessage(GetCurrentThreadId(), WM_USER + 9, 0, 0);
    PostThreadMessage(GetCurrentThreadId(), WM_OPERATION_CANCEL, 0, 0);
}

} // namespace


TEST(CancelSweepTest, ASplitCancelledAtEachPollKeepsWholePartsAndAPrefix)
{
    const std::uint64_t partSize = B + 50;
    const std::string source = RandomBytes(3 * B + 100);
    const auto polls = SplitPolls(source.size(), partSize);
    ASSERT_EQ(polls.size(), 5u);
    for (std::size_t i = 1; i <= polls.size(); ++i) {
        // A cancel is the verdict: the close of the part it stops in may fail
        // without a second finish or an error box.
        const auto [done, part] = polls[i - 1];
        for (const int closeFault : {0, static_cast<int>(part)}) {
            SCOPED_TRACE("poll " + std::to_string(i) + ", failing close " + std::to_string(closeFault));
            TempDir dir;
            WriteFile(dir / "src", source);
            ScriptedBoxes boxes;
            RecordingWindow window;
            const ScopedFileFault fault(FileCall::Close, closeFault, kIoError);
            CancelAtPoll(i);
            EXPECT_EQ(SplitThreadProc({dir / "src", dir.path().string(), partSize, window.GetSafeHwnd()}), 1u);
            EXPECT_EQ(boxes.shown.size(), 1u) << "a cancelled split shows no result";
            ExpectPaired(window.Protocol());
            std::string joined;
            for (std::uint32_t k = 1; k <= part; ++k)
                joined += ReadFile(PartPath(dir / "src", k));
            EXPECT_EQ(joined, source.substr(0, done));
            EXPECT_FALSE(Exists(PartPath(dir / "src", part + 1)));
        }
    }
}

TEST(CancelSweepTest, AJoinCancelledAtEachPollKeepsExactlyWhatWasCopied)
{
    const std::vector<std::string> sources{RandomBytes(B + 10, 1), RandomBytes(10, 2), RandomBytes(2 * B, 3)};
    const auto polls = JoinPolls({B + 10, 10, 2 * B});
    ASSERT_EQ(polls.size(), 3u);
    for (std::size_t i = 1; i <= polls.size(); ++i) {
        for (const int closeFault : {0, 1}) {
            SCOPED_TRACE("poll " + std::to_string(i) + ", failing close " + std::to_string(closeFault));
            TempDir dir;
            std::vector<std::string> paths;
            for (std::size_t s = 0; s < sources.size(); ++s) {
                paths.push_back(dir / std::to_string(s));
                WriteFile(paths.back(), sources[s]);
            }
            ScriptedBoxes boxes;
            RecordingWindow window;
            const ScopedFileFault fault(FileCall::Close, closeFault, kIoError);
            CancelAtPoll(i);
            EXPECT_EQ(JoinThreadProc({paths, dir / "out", window.GetSafeHwnd()}), 1u);
            EXPECT_EQ(boxes.shown.size(), 1u) << "a cancelled join shows no result";
            ExpectPaired(window.Protocol());
            EXPECT_EQ(ReadFile(dir / "out"), (sources[0] + sources[1] + sources[2]).substr(0, polls[i - 1]));
        }
    }
}

TEST(CancelSweepTest, ACompareOrChecksumCancelledAtEachPollEndsAsItsJobSays)
{
    const std::string bytes = RandomBytes(2 * B + 5);
    const struct {
        const char* label;
        std::size_t polls;
        std::function<void(const TempDir&, HWND)> run;
        std::vector<ScriptedBoxes::Box> boxes;
    } kCases[] = {
        {"compare", 2, [](const TempDir& dir, HWND hWnd) { CompareThreadProc({dir / "one", dir / "two", hWnd}); }, {}},
        {"checksum", 3, [](const TempDir& dir, HWND hWnd) { ChecksumThreadProc({dir / "one", hWnd}); },
         {{"Fail to calculate the checksum!", "Prompt", MB_ICONINFORMATION}}},
    };
    for (const auto& c : kCases) {
        for (std::size_t i = 1; i <= c.polls; ++i) {
            SCOPED_TRACE(std::string(c.label) + ", poll " + std::to_string(i));
            TempDir dir;
            WriteFile(dir / "one", bytes);
            WriteFile(dir / "two", bytes);
            ScriptedBoxes boxes;
            RecordingWindow window;
            CancelAtPoll(i);
            c.run(dir, window.GetSafeHwnd());
            EXPECT_EQ(boxes.shown, c.boxes);
            ExpectPaired(window.Protocol());
            EXPECT_EQ(DrainThreadQueue(), 0) << "the cancel was not seen at its poll";
            // A checksum's reading thread may still be ending the read it
            // was left with, and holds the file until it has.
            ASSERT_TRUE(Eventually([&] { return IsFree(dir / "one"); }));
            EXPECT_EQ(ReadFile(dir / "one"), bytes);
        }
    }
}
