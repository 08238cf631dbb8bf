/*
 * Runs CLargeFile::SplitFile on temporary files and compares what comes of it: the result, the
 * parts on disk, the messages sent to the window and the number of polls for a cancel. A test
 * opens the source and sets m_ullPartSize before the split, by itself or through RunSplit or
 * SmallSplit, and finds the parts again through PartPath. The split runs on the test's own thread,
 * so a cancel is posted to that same thread's queue and is met at one of the split's polls.
 */
#include "core/LargeFile.h"
#include "core/PartNames.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace testing_support;

namespace {

constexpr UINT WM_OTHER = WM_USER + 9;

// Linux flushes the parts once the last is written, asking about a cancel
// as each part's flush starts and as it is waited for; Windows flushes each
// part whole as it is closed.
#ifdef _WIN32
constexpr int kFlushPollsPerPart = 0;
#else
constexpr int kFlushPollsPerPart = 2;
#endif

struct SplitRun {
    OperationResult result;
    std::vector<std::string> protocol;
    int polls;
};

// The split runs inside the lambda because CountPolls gives back the polls made meanwhile; the
// result leaves it by reference. The window stays the caller's, with its handlers.
SplitRun RunSplit(const std::string& source, const std::string& base, std::uint64_t partSize,
                  std::uint32_t partCount, RecordingWindow& window)
{
    CLargeFile file;
    EXPECT_TRUE(file.Open(source, CFile::openReadExclusive));
    file.m_ullPartSize = partSize;
    OperationResult result{-1};
    const int polls = CountPolls([&] { result = file.SplitFile(partCount, base, window.GetSafeHwnd()); });
    return {result, window.Protocol(), polls};
}

// Stops at the first number with no file: with parts 1, 2 and 5 on disk it gives two sizes.
std::vector<std::uint64_t> PartSizes(const std::string& base)
{
    std::vector<std::uint64_t> sizes;
    for (std::uint32_t k = 1; Exists(PartPath(base, k)); ++k)
        sizes.push_back(std::filesystem::file_size(PartPath(base, k)));
    return sizes;
}

// Every part present, in order, end to end.
std::string JoinedParts(const std::string& base)
{
    std::string joined;
    for (std::uint32_t k = 1; Exists(PartPath(base, k)); ++k)
        joined += ReadFile(PartPath(base, k));
    return joined;
}

// A source of 25 bytes, open for a split into parts of 10 named out.0001 on.
struct SmallSplit {
    SmallSplit()
    {
        WriteFile(dir / "src", bytes);
        EXPECT_TRUE(file.Open(dir / "src", CFile::openReadExclusive));
        file.m_ullPartSize = 10;
    }
    OperationResult Run(std::uint32_t partCount) { return file.SplitFile(partCount, base, window.GetSafeHwnd()); }

    // Members are initialised in this order and destroyed in reverse: base needs dir, and the file
    // object is gone before the directory is. The constructor body runs last and can use both dir
    // and bytes.
    TempDir dir;
    const std::string base = dir / "out";
    const std::string bytes = RandomBytes(25);
    RecordingWindow window;
    CLargeFile file;
};

} // namespace

// What the watcher says at the end of a part decides whether the split goes on. With stopAt 1 it
// ends at the second part and out.0003 is not created; the largest size_t matches no part.
TEST(SplitEngineTest, AWatcherSeesEachPartAndCanEndTheSplit)
{
    const struct {
        std::size_t stopAt;
        OperationResult result;
        std::vector<std::size_t> ended;
    } kCases[] = {
        {static_cast<std::size_t>(-1), OP_SUCCESS, {0, 1, 2}},
        {1, OP_FILES_DIFFER, {0, 1}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.stopAt);
        SmallSplit split;
        RecordingWatcher watcher;
        watcher.stopAt = c.stopAt;
        split.file.m_pCopyWatcher = &watcher;
        EXPECT_EQ(split.Run(3), c.result);
        EXPECT_EQ(watcher.ended, c.ended);
        const std::string& b = split.bytes;
        const std::vector<std::string> parts{b.substr(0, 10), b.substr(10, 10), b.substr(20)};
        for (std::size_t k = 0; k < c.ended.size(); ++k)
            EXPECT_EQ(watcher.files[k], parts[k]);
        EXPECT_EQ(watcher.files.back(), "");
        EXPECT_EQ(Exists(split.base + ".0003"), c.result == OP_SUCCESS);
    }
}

// Percentages are cut, not rounded: 10 and 20 of 25 give 40 and 80, and B of 2 * (B + 1) gives 49.
// Parts that receive nothing are still created, but add no progress message.
TEST(SplitEngineTest, PartsProgressAndPollPoints)
{
    constexpr std::size_t B = TRANSFER_BLOCK_SIZE;
    const struct {
        const char* label;
        std::uint64_t length;
        std::uint64_t partSize;
        std::uint32_t partCount;
        std::vector<std::uint64_t> parts;
        std::vector<std::string> protocol;
        int polls;
    } kCases[] = {
        {"25 bytes in parts of 10", 25, 10, 3, {10, 10, 5}, {"start", "40", "80", "100", "end"}, 2},
        {"20 bytes in parts of 10", 20, 10, 2, {10, 10}, {"start", "50", "100", "end"}, 2},
        {"part of one block ends with a read of 0", B, B, 1, {B}, {"start", "100", "end"}, 2},
        {"part of a block and a byte", 2 * (B + 1), B + 1, 2, {B + 1, B + 1},
         {"start", "49", "50", "99", "100", "end"}, 4},
        {"part larger than the source", 5, 100, 1, {5}, {"start", "100", "end"}, 0},
        {"empty source", 0, 10, 0, {}, {"start", "end"}, 0},
        {"more parts than needed are created empty", 5, 10, 3, {5, 0, 0}, {"start", "100", "end"}, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const std::string bytes = RandomBytes(c.length);
        WriteFile(dir / "src", bytes);
        RecordingWindow window;
        const SplitRun run = RunSplit(dir / "src", dir / "out", c.partSize, c.partCount, window);
        EXPECT_EQ(run.result, OP_SUCCESS);
        EXPECT_EQ(PartSizes(dir / "out"), c.parts);
        EXPECT_EQ(run.protocol, c.protocol);
        // The table counts the polls made while copying; the flush adds its own for each part,
        // empty ones included. The first row gives 2 + 2 * 3 = 8 on Linux and 2 on Windows.
        EXPECT_EQ(run.polls, c.polls + kFlushPollsPerPart * static_cast<int>(c.partCount));
        EXPECT_EQ(JoinedParts(dir / "out"), bytes);
    }
}

TEST(SplitEngineTest, CancelDuringPartTwoKeepsPartOneWholeAndPartTwoPartial)
{
    TempDir dir;
    const std::string bytes = RandomBytes(2000000);
    WriteFile(dir / "src", bytes);
    const std::string base = dir / "out";
    RecordingWindow window;
    bool partHeldAtEnd = false;
    // The handler runs on the split's own thread, so the post lands in the queue the split polls.
    // Part 1 ends at 700000 of 2000000 bytes, or 35 percent, so a value above 35 belongs to part
    // 2.
    window.onMessage = [&](const Message& m) {
        // The first progress past part 1 asks for a cancel.
        if (m.message == WM_OPERATION_PROGRESS && m.lParam > 35)
            PostThreadMessage(GetCurrentThreadId(), WM_OPERATION_CANCEL, 0, 0);
        // An lParam of 0 marks the finish. The exclusive open is tried at that very moment: it
        // fails as long as the split still has part 2 open.
        if (m.message == WM_OPERATION_STATE && m.lParam == 0) {
            CFile probe;
            partHeldAtEnd = !probe.Open(PartPath(base, 2), CFile::openReadExclusive);
        }
    };
    DrainThreadQueue();
    CLargeFile file;
    ASSERT_TRUE(file.Open(dir / "src", CFile::openReadExclusive));
    file.m_ullPartSize = 700000;
    EXPECT_EQ(file.SplitFile(3, base, window.GetSafeHwnd()), OP_CANCELLED);

    EXPECT_EQ(ReadFile(PartPath(base, 1)), bytes.substr(0, 700000));
    EXPECT_EQ(ReadFile(PartPath(base, 2)), bytes.substr(700000, TRANSFER_BLOCK_SIZE));
    EXPECT_FALSE(Exists(PartPath(base, 3)));
    EXPECT_EQ(window.Protocol().back(), "end");
    EXPECT_TRUE(partHeldAtEnd) << "the finish message must come before the part is closed";
}

// A poll takes one message. The first, after block one, takes WM_OTHER and the copying goes on;
// the second, after block two, finds the cancel. So two blocks are in the part and the progress
// stops at 65.
TEST(SplitEngineTest, AnotherMessageIsDroppedAndACancelBehindItSeenAtTheNextPoll)
{
    TempDir dir;
    const std::string bytes = RandomBytes(1000000);
    WriteFile(dir / "src", bytes);
    DrainThreadQueue();
    PostThreadMessage(GetCurrentThreadId(), WM_OTHER, 0, 0);
    PostThreadMessage(GetCurrentThreadId(), WM_OPERATION_CANCEL, 0, 0);
    RecordingWindow window;
    CLargeFile file;
    ASSERT_TRUE(file.Open(dir / "src", CFile::openReadExclusive));
    file.m_ullPartSize = 1000000;
    EXPECT_EQ(file.SplitFile(1, dir / "out", window.GetSafeHwnd()), OP_CANCELLED);
    EXPECT_EQ(ReadFile(PartPath(dir / "out", 1)), bytes.substr(0, 2 * TRANSFER_BLOCK_SIZE));
    EXPECT_EQ(window.Protocol(), (std::vector<std::string>{"start", "32", "65", "end"}));
    EXPECT_EQ(DrainThreadQueue(), 0);
}

TEST(SplitEngineTest, ExistingPartIsRewrittenAndLaterOnesAreLeftAlone)
{
    TempDir dir;
    const std::string bytes = RandomBytes(25);
    WriteFile(dir / "src", bytes);
    // The old part is longer than the new one, 100 bytes against 10, so rewriting it without
    // cutting it first would leave x's behind.
    WriteFile(PartPath(dir / "out", 1), std::string(100, 'x'));
    WriteFile(PartPath(dir / "out", 5), "earlier run");
    RecordingWindow window;
    EXPECT_EQ(RunSplit(dir / "src", dir / "out", 10, 3, window).result, OP_SUCCESS);
    EXPECT_EQ(ReadFile(PartPath(dir / "out", 1)), bytes.substr(0, 10));
    EXPECT_EQ(ReadFile(PartPath(dir / "out", 5)), "earlier run");
}

TEST(SplitEngineTest, APartThatCannotBeCreatedStopsTheSplit)
{
    TempDir dir;
    WriteFile(dir / "src", RandomBytes(25));
    // A directory under the part's name cannot be opened as a file, so the split fails at the
    // third part, with 20 of 25 bytes written and kept.
    std::filesystem::create_directory(PartPath(dir / "out", 3));
    RecordingWindow window;
    const SplitRun run = RunSplit(dir / "src", dir / "out", 10, 3, window);
    EXPECT_EQ(run.result, OP_CREATE_FAILED);
    EXPECT_EQ(run.protocol, (std::vector<std::string>{"start", "40", "80", "end"}));
    EXPECT_EQ(std::filesystem::file_size(PartPath(dir / "out", 2)), 10u);
}

// A part must not be emptied until the exclusive hold on it is won, or the other opener would lose
// its bytes although the split was refused.
TEST(SplitEngineTest, APartHeldByAnotherOpenerIsRefusedAndKeepsItsBytes)
{
    TempDir dir;
    WriteFile(dir / "src", RandomBytes(25));
    WriteFile(PartPath(dir / "out", 2), "held elsewhere");
    CFile holder;
    ASSERT_TRUE(holder.Open(PartPath(dir / "out", 2), CFile::openReadExclusive));
    RecordingWindow window;
    EXPECT_EQ(RunSplit(dir / "src", dir / "out", 10, 3, window).result, OP_CREATE_FAILED);
    // Windows lets nobody read a file held exclusively.
    holder.Close();
    EXPECT_EQ(ReadFile(PartPath(dir / "out", 2)), "held elsewhere");
}

TEST(SplitEngineTest, AWriteErrorEndsTheSplitWithTheErrorKept)
{
    TempDir dir;
    WriteFile(dir / "src", RandomBytes(25));
    // Each part of 10 bytes takes one write.
    const ScopedFileFault full(FileCall::Write, 2, kDiskFull);
    RecordingWindow window;
    CLargeFile file;
    ASSERT_TRUE(file.Open(dir / "src", CFile::openReadExclusive));
    file.m_ullPartSize = 10;
    EXPECT_EQ(file.SplitFile(3, dir / "out", window.GetSafeHwnd()), OP_IO_FAILED);
    EXPECT_EQ(window.Protocol(), (std::vector<std::string>{"start", "40", "end"}));
    ASSERT_TRUE(file.GetIoError().has_value());
    EXPECT_EQ(file.GetIoError()->GetCause(), CFileException::writeError);
    EXPECT_EQ(file.GetIoError()->GetPath(), PartPath(dir / "out", 2));
    EXPECT_EQ(std::filesystem::file_size(PartPath(dir / "out", 1)), 10u);
    EXPECT_FALSE(Exists(PartPath(dir / "out", 3)));
}

// The copy begins at the current position, and 100 percent is the smaller of what is left and what
// the parts can hold. From byte 7, 18 bytes are left and the first 10 make 55; from byte 3, two
// parts hold 20 of the 22 left, so the last 2 are not copied.
TEST(SplitEngineTest, StartsWhereTheSourceStandsAndWritesOnlyThePartsItIsGiven)
{
    const struct {
        const char* label;
        std::uint64_t start;
        std::uint32_t partCount;
        std::vector<std::uint64_t> parts;
        std::vector<std::string> protocol;
    } kCases[] = {
        {"the rest of the source from byte 7", 7, 2, {10, 8}, {"start", "55", "100", "end"}},
        {"fewer parts than the source fills", 0, 1, {10}, {"start", "100", "end"}},
        {"fewer parts, from byte 3", 3, 2, {10, 10}, {"start", "50", "100", "end"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        SmallSplit split;
        ASSERT_EQ(split.file.Seek(static_cast<std::int64_t>(c.start), CFile::begin), c.start);
        EXPECT_EQ(split.Run(c.partCount), OP_SUCCESS);
        EXPECT_EQ(PartSizes(split.base), c.parts);
        EXPECT_EQ(split.window.Protocol(), c.protocol);
        const std::string joined = JoinedParts(split.base);
        EXPECT_EQ(joined, split.bytes.substr(c.start, joined.size()));
    }
}

// Opening part 1 for writing when it is the source would empty the source; part 2 as part 1 would
// destroy the 10 bytes just written. The check has to compare files, not names, and come before
// the truncation.
TEST(SplitEngineTest, APartThatIsTheSourceOrAnEarlierPartIsRefusedBeforeItIsEmptied)
{
    const struct {
        const char* label;
        int part;  // the part name made another name for...
        int other; // ...this part, or the source for 0
        bool symbolic;
    } kCases[] = {
        {"part 2 a hard link to part 1", 2, 1, false},
        {"part 3 a hard link to part 1", 3, 1, false},
        {"part 1 a hard link to the source", 1, 0, false},
#ifndef _WIN32
        {"part 2 a symbolic link to part 1", 2, 1, true},
#endif
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        SmallSplit split;
        const std::string other = c.other == 0 ? split.dir / "src" : PartPath(split.base, c.other);
        if (c.other != 0)
            WriteFile(other, "an earlier run");
        if (c.symbolic)
            std::filesystem::create_symlink(other, PartPath(split.base, c.part));
        else
            std::filesystem::create_hard_link(other, PartPath(split.base, c.part));
        EXPECT_EQ(split.Run(3), OP_CREATE_FAILED);
        ASSERT_TRUE(split.file.GetIoError().has_value());
        EXPECT_EQ(split.file.GetIoError()->GetPath(), PartPath(split.base, c.part));
        EXPECT_EQ(split.file.GetIoError()->GetReason(), "It is the same file as " + other);
        split.file.Close();
        EXPECT_EQ(ReadFile(split.dir / "src"), split.bytes);
        if (c.other != 0) {
            EXPECT_EQ(ReadFile(other), split.bytes.substr(0, 10));
        }
    }
}

#ifndef _WIN32
TEST(SplitEngineTest, ACancelDuringTheFlushEndsTheSplitWithEveryPartWhole)
{
    SmallSplit split;
    // Two polls while copying, then the start of part 1's flush, then of part 2's.
    DrainThreadQueue();
    // These three messages use up the polls before the wanted one, so the cancel is met at the
    // fourth. If the number of copying polls changed, it would fall elsewhere.
    for (int poll = 1; poll < 4; ++poll)
        PostThreadMessage(GetCurrentThreadId(), WM_OTHER, 0, 0);
    PostThreadMessage(GetCurrentThreadId(), WM_OPERATION_CANCEL, 0, 0);
    EXPECT_EQ(split.Run(3), OP_CANCELLED);
    EXPECT_EQ(DrainThreadQueue(), 0);
    EXPECT_EQ(split.window.Protocol(), (std::vector<std::string>{"start", "40", "80", "100", "end"}));
    EXPECT_EQ(JoinedParts(split.base), split.bytes);
}
#endif
