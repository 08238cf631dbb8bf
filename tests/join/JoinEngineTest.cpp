/*
 * Joins real files in a temporary directory through CLargeFile::JoinFiles and checks its result,
 * the progress messages, the number of polls for a cancel and the bytes written. The caller
 * measures the sources first, and those sizes make up the whole that the percentages refer to. It
 * also opens the destination before the join and closes it before reading the file back. A
 * recording window stands where the dialog would be and notes the messages from "start" to "end".
 * Joins that stop early are expected to keep what was already copied.
 */
#include "core/LargeFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace testing_support;

namespace {

struct JoinRun {
    OperationResult result;
    std::vector<std::string> protocol;
    int polls;
    std::string joined;
};

// Each source as the join's first pass would measure it.
std::vector<JoinSource> Measured(const std::vector<std::string>& paths)
{
    // A missing path is given size 0, since file_size would throw for it. The join itself then
    // meets the missing file and reports it.
    std::vector<JoinSource> sources;
    for (const std::string& path : paths)
        sources.push_back({path, Exists(path) ? std::filesystem::file_size(path) : 0});
    return sources;
}

// Does one whole join into dir / "joined" and gathers what can be observed of it. The window
// belongs to the caller, so its protocol can still be read afterwards.
JoinRun RunJoin(const TempDir& dir, const std::vector<std::string>& paths, RecordingWindow& window)
{
    const std::vector<JoinSource> sources = Measured(paths);
    CLargeFile destination;
    EXPECT_TRUE(destination.Open(dir / "joined", CFile::openCreateExclusive));
    OperationResult result{-1};
    // The lambda hands the join's result out by reference, because CountPolls returns the number
    // of polls.
    const int polls = CountPolls([&] { result = destination.JoinFiles(sources, window.GetSafeHwnd()); });
    destination.Close();
    return {result, window.Protocol(), polls, ReadFile(dir / "joined")};
}

} // namespace

TEST(JoinEngineTest, AWatcherSeesEachSourceAndCanEndTheJoin)
{
    // stopAt is the index of the source after which the watcher ends the join. The cast of -1
    // gives the largest size_t, which no index here reaches. With 1, a and b are copied whole, c
    // is left out and the result is OP_FILES_DIFFER.
    const struct {
        std::size_t stopAt;
        OperationResult result;
        std::vector<std::size_t> ended;
        const char* joined;
    } kCases[] = {
        {static_cast<std::size_t>(-1), OP_SUCCESS, {0, 1, 2}, "aaabbc"},
        {1, OP_FILES_DIFFER, {0, 1}, "aaabb"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.stopAt);
        TempDir dir;
        WriteFile(dir / "a", "aaa");
        WriteFile(dir / "b", "bb");
        WriteFile(dir / "c", "c");
        CLargeFile destination;
        ASSERT_TRUE(destination.Open(dir / "joined", CFile::openCreateExclusive));
        RecordingWatcher watcher;
        watcher.stopAt = c.stopAt;
        // The destination keeps a pointer to this local, so the watcher must live until the join
        // is over.
        destination.m_pCopyWatcher = &watcher;
        RecordingWindow window;
        EXPECT_EQ(destination.JoinFiles(Measured({dir / "a", dir / "b", dir / "c"}), window.GetSafeHwnd()), c.result);
        destination.Close();
        EXPECT_EQ(watcher.ended, c.ended);
        const std::vector<std::string> sources{"aaa", "bb", "c"};
        // Compares the contents the watcher was shown, up to the last source that ended.
        for (std::size_t k = 0; k < c.ended.size(); ++k)
            EXPECT_EQ(watcher.files[k], sources[k]);
        EXPECT_EQ(ReadFile(dir / "joined"), c.joined);
    }
}

TEST(JoinEngineTest, ProgressPollsAndBytes)
{
    constexpr std::size_t B = TRANSFER_BLOCK_SIZE;
    // Percentages are of all sources together, rounded down: 10, 20 and 70 bytes give 10, 30 and
    // 100, and B of B + 1 bytes gives 99. There is one poll after each full block, so the
    // 1,000,000 bytes, three blocks and a rest, have 3. Where the whole is 0 no percentage is
    // posted.
    const struct {
        const char* label;
        std::vector<std::size_t> sizes;
        std::vector<std::string> protocol;
        int polls;
    } kCases[] = {
        {"one source of 1,000,000 bytes", {1000000}, {"start", "32", "65", "98", "100", "end"}, 3},
        {"a source of exactly one block reads 0 bytes after a poll", {B}, {"start", "100", "end"}, 1},
        {"one byte more than a block", {B + 1}, {"start", "99", "100", "end"}, 1},
        {"small sources are not polled while copied", {10, 20, 70}, {"start", "10", "30", "100", "end"}, 0},
        {"an empty list", {}, {"start", "end"}, 0},
        {"all sources empty", {0, 0}, {"start", "end"}, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        std::vector<std::string> sources;
        std::string expected;
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            // The second argument differs for each source, so that bytes taken from the wrong
            // source show up in the comparison.
            const std::string bytes = RandomBytes(c.sizes[i], static_cast<std::uint32_t>(i + 1));
            sources.push_back(dir / std::to_string(i));
            WriteFile(sources.back(), bytes);
            expected += bytes;
        }
        RecordingWindow window;
        const JoinRun run = RunJoin(dir, sources, window);
        EXPECT_EQ(run.result, OP_SUCCESS);
        EXPECT_EQ(run.protocol, c.protocol);
        // And once as the flush begins.
        EXPECT_EQ(run.polls, c.polls + 1);
        EXPECT_EQ(run.joined, expected);
    }
}

TEST(JoinEngineTest, TheSameSourceTwiceIsAppendedTwice)
{
    TempDir dir;
    WriteFile(dir / "a", "abc");
    RecordingWindow window;
    // The second pass must read the file from its start again, or the second copy would be
    // missing.
    const JoinRun run = RunJoin(dir, {dir / "a", dir / "a"}, window);
    EXPECT_EQ(run.result, OP_SUCCESS);
    EXPECT_EQ(run.joined, "abcabc");
}

TEST(JoinEngineTest, AMissingSourceStopsAfterTheOnesBeforeIt)
{
    TempDir dir;
    WriteFile(dir / "a", "first");
    WriteFile(dir / "c", "third");
    RecordingWindow window;
    // b was not written, so opening it fails. c exists but is not appended, because the join does
    // not skip a source and go on.
    const JoinRun run = RunJoin(dir, {dir / "a", dir / "b", dir / "c"}, window);
    EXPECT_EQ(run.result, OP_OPEN_FAILED);
    EXPECT_EQ(run.joined, "first");
    EXPECT_EQ(run.protocol.back(), "end");
}

TEST(JoinEngineTest, ACancelKeepsTheFullBlocksCopied)
{
    TempDir dir;
    const std::string first = RandomBytes(1000, 1);
    const std::string second = RandomBytes(3 * TRANSFER_BLOCK_SIZE, 2);
    WriteFile(dir / "a", first);
    WriteFile(dir / "b", second);
    RecordingWindow window;
    window.CancelOnProgress(1);
    CLargeFile destination;
    ASSERT_TRUE(destination.Open(dir / "joined", CFile::openCreateExclusive));
    EXPECT_EQ(destination.JoinFiles(Measured({dir / "a", dir / "b"}), window.GetSafeHwnd()),
              OP_CANCELLED);
    destination.Close();
    // The cancel is noticed after the first full block of b. The 1000 bytes of a and that block
    // stay, and the other two blocks are not copied.
    EXPECT_EQ(ReadFile(dir / "joined"), first + second.substr(0, TRANSFER_BLOCK_SIZE));
    EXPECT_EQ(window.Protocol().back(), "end");
    // The source being read is free again.
    CFile probe;
    EXPECT_TRUE(probe.Open(dir / "b", CFile::openReadExclusive));
}

TEST(JoinEngineTest, AFullDiskEndsTheJoinWithTheErrorKept)
{
    TempDir dir;
    WriteFile(dir / "a", "bytes");
    // Set up after the source is written, so that the write that fails is the join's own.
    const ScopedFileFault full(FileCall::Write, 1, kDiskFull);
    RecordingWindow window;
    CLargeFile destination;
    ASSERT_TRUE(destination.Open(dir / "full", CFile::openCreateExclusive));
    EXPECT_EQ(destination.JoinFiles(Measured({dir / "a"}), window.GetSafeHwnd()), OP_IO_FAILED);
    // No percentage appears between the two messages, since nothing was written that could be
    // counted.
    EXPECT_EQ(window.Protocol(), (std::vector<std::string>{"start", "end"}));
    ASSERT_TRUE(destination.GetIoError().has_value());
    // The result says only that reading or writing failed. The kept error tells which, and it is
    // still there after the join has returned.
    EXPECT_EQ(destination.GetIoError()->GetCause(), CFileException::writeError);
}

TEST(JoinEngineTest, ASourceLongerThanMeasuredShowsNoMoreThanTheWholeBeforeItsFailure)
{
    TempDir dir;
    WriteFile(dir / "a", RandomBytes(100));
    RecordingWindow window;
    CLargeFile destination;
    ASSERT_TRUE(destination.Open(dir / "joined", CFile::openCreateExclusive));
    // The size is given by hand as 10 for a file of 100 bytes. Without a limit the progress would
    // reach 1000 percent, but the window must see 100 at most.
    EXPECT_EQ(destination.JoinFiles({{dir / "a", 10}}, window.GetSafeHwnd()), OP_IO_FAILED);
    EXPECT_EQ(window.Protocol(), (std::vector<std::string>{"start", "100", "end"}));
    ASSERT_TRUE(destination.GetIoError().has_value());
    EXPECT_EQ(destination.GetIoError()->GetCause(), CFileException::changedError);
}

TEST(JoinEngineTest, ACancelAsTheFlushBeginsEndsTheJoinWithTheFileWhole)
{
    TempDir dir;
    // One block and a short rest give one poll while copying, so the poll after it is the flush's.
    const std::string bytes = RandomBytes(TRANSFER_BLOCK_SIZE + 10);
    WriteFile(dir / "a", bytes);
    RecordingWindow window;
    CLargeFile destination;
    ASSERT_TRUE(destination.Open(dir / "joined", CFile::openCreateExclusive));
    // One poll while copying, then the flush's.
    DrainThreadQueue();
    // A poll takes one message from the queue. This one feeds the poll after the first block and
    // leaves the cancel behind it for the flush; without it the cancel would end the copying.
    PostThreadMessage(GetCurrentThreadId(), WM_USER + 9, 0, 0);
    PostThreadMessage(GetCurrentThreadId(), WM_OPERATION_CANCEL, 0, 0);
    EXPECT_EQ(destination.JoinFiles(Measured({dir / "a"}), window.GetSafeHwnd()), OP_CANCELLED);
    // An empty queue shows that both messages were taken by the join.
    EXPECT_EQ(DrainThreadQueue(), 0);
    EXPECT_EQ(window.Protocol(), (std::vector<std::string>{"start", "99", "100", "end"}));
    destination.Close();
    // All bytes were written before the flush, so the cancelled join still leaves a complete file.
    EXPECT_EQ(ReadFile(dir / "joined"), bytes);
}
