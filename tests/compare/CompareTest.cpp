/*
 * Compares pairs of files through CLargeFile::CompareFile and through CompareThreadProc, and
 * checks result, window messages, cancel polls and reported difference. RunCompare does one engine
 * run on the calling thread and gathers everything it left behind into a CompareRun, which the
 * table tests hold against expected values and, off Windows, against what cmp says of the same
 * files. Tests that must act in the middle of a compare skip RunCompare and hook
 * RecordingWindow::onMessage, which lets them cancel, probe or resize a file at a chosen message.
 * The job tests read the message boxes caught by ScriptedBoxes instead.
 */
#include "compare/CompareJob.h"
#include "core/LargeFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>

using namespace testing_support;

namespace {

// What one compare leaves behind: its return value, the messages as short texts such as "start",
// "32", "end", the count CountPolls took while it ran, and the difference, which is empty where
// none was found.
struct CompareRun {
    OperationResult result;
    std::vector<std::string> protocol;
    int polls;
    std::optional<CompareDifference> difference;
};

CompareRun RunCompare(const std::string& first, const std::string& second)
{
    // Window and file are locals, so both are gone when the run is returned; a test may open the
    // same files again straight after.
    RecordingWindow window;
    CLargeFile file;
    EXPECT_TRUE(file.Open(first, CFile::openReadExclusive));
    OperationResult result{-1};
    const int polls = CountPolls([&] { result = file.CompareFile(second, window.GetSafeHwnd()); });
    // The difference is asked of the first file's object, after CompareFile has returned.
    return {result, window.Protocol(), polls, file.GetDifference()};
}

#ifndef _WIN32
// What cmp writes of two files, on either of its outputs.
std::string CmpSays(const std::string& first, const std::string& second)
{
    // Stays empty where the pipe cannot be opened, and the searches for a byte or an EOF then fail
    // rather than pass unnoticed.
    std::string output;
    // cmp writes a differing byte to its standard output but an early end of file to its error
    // output; 2>&1 brings both into the one pipe.
    if (FILE* pipe = ::popen(("cmp '" + first + "' '" + second + "' 2>&1").c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, pipe) != nullptr)
            output += line;
        ::pclose(pipe);
    }
    return output;
}
#endif

std::string WithByteChanged(std::string bytes, std::size_t at)
{
    // Flipping one bit gives another value whatever the random byte was, where writing a fixed
    // value could hit the same one. The index must lie inside the string.
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    return bytes;
}

} // namespace

TEST(CompareEngineTest, AgreesWithCmpAndReportsAsTheProtocolSays)
{
    constexpr std::size_t B = TRANSFER_BLOCK_SIZE;
    const std::string million = RandomBytes(1000000);
    const std::string two = RandomBytes(2 * B);
    // A block is a little under a third of the million bytes, so they make three whole blocks and
    // a short rest: progress 32, 65, 98, 100. The expected polls count the whole blocks found
    // equal, so the rest adds none and a change in block one gives 0. Percentages are of the
    // shorter file: two blocks against one give 100 after a single block. Where a byte differs
    // before the shorter file ends, that byte is reported and shorter stays 0, as with 5000 bytes
    // changed at index 10.
    const struct {
        const char* label;
        std::string first;
        std::string second;
        OperationResult result;
        std::vector<std::string> protocol;
        int polls;
        // Where the files differ, as cmp counts, and which ends first (0 neither); 0 where they do not.
        std::uint64_t at;
        int shorter;
    } kCases[] = {
        {"equal, 1,000,000 bytes", million, million, OP_SUCCESS, {"start", "32", "65", "98", "100", "end"}, 3, 0, 0},
        {"equal, two whole blocks", two, two, OP_SUCCESS, {"start", "50", "100", "end"}, 2, 0, 0},
        {"both empty", "", "", OP_SUCCESS, {"start", "end"}, 0, 0, 0},
        {"the first the start of the second", million.substr(0, 999999), million, OP_FILES_DIFFER,
         {"start", "32", "65", "98", "100", "end"}, 3, 1000000, 1},
        {"the second the start of the first, a block long", two, two.substr(0, B), OP_FILES_DIFFER,
         {"start", "100", "end"}, 1, B + 1, 2},
        {"an empty second file", two, "", OP_FILES_DIFFER, {"start", "end"}, 0, 1, 2},
        {"lengths and bytes differ", million, WithByteChanged(million.substr(0, 5000), 10), OP_FILES_DIFFER,
         {"start", "end"}, 0, 11, 0},
        {"first byte changed", million, WithByteChanged(million, 0), OP_FILES_DIFFER, {"start", "end"}, 0, 1, 0},
        {"first byte of block two changed", million, WithByteChanged(million, B), OP_FILES_DIFFER,
         {"start", "32", "end"}, 1, B + 1, 0},
        {"last byte changed", million, WithByteChanged(million, 999999), OP_FILES_DIFFER,
         {"start", "32", "65", "98", "end"}, 3, 1000000, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        // A new folder for each case, so no file of the case before is left in it.
        TempDir dir;
        WriteFile(dir / "one", c.first);
        WriteFile(dir / "two", c.second);
        const CompareRun run = RunCompare(dir / "one", dir / "two");
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(run.protocol, c.protocol);
        EXPECT_EQ(run.polls, c.polls);
        // Offsets count from 1, which leaves 0 free in the table to mean that no difference is
        // expected.
        EXPECT_EQ(run.difference.has_value(), c.at != 0);
        if (run.difference) {
            EXPECT_EQ(run.difference->offset, c.at);
            EXPECT_EQ(run.difference->shorterFile, c.shorter);
            // The first byte past the shorter file is the difference, so its length is one less:
            // 999,999 bytes against 1,000,000 differ at 1,000,000. Where neither file ends first
            // the length is 0.
            EXPECT_EQ(run.difference->shorterLength, c.shorter != 0 ? c.at - 1 : 0);
        }
#ifndef _WIN32
        // With -s cmp prints nothing and answers by its exit status, 0 for equal files alone.
        const int cmp = Shell("cmp -s '" + (dir / "one") + "' '" + (dir / "two") + "'");
        EXPECT_EQ(cmp == 0, c.result == OP_SUCCESS);
        // cmp names the same byte, or the end of the same file.
        const std::string says = CmpSays(dir / "one", dir / "two");
        if (c.shorter != 0) {
            // The whole path is looked for, so naming the wrong file as the shorter one fails too.
            EXPECT_NE(says.find("EOF on " + (dir / (c.shorter == 1 ? "one" : "two"))), std::string::npos) << says;
        } else if (c.at != 0) {
            // Releases of cmp call the offset a byte or a char.
            const std::string at = " " + std::to_string(c.at) + ",";
            // The space before and the comma after keep offset 1 from being found inside 1000000
            // or 11.
            EXPECT_TRUE(says.find("byte" + at) != std::string::npos || says.find("char" + at) != std::string::npos)
                << says;
        }
#endif
    }
}

TEST(CompareEngineTest, ASecondFileThatCannotBeOpenedSendsNothing)
{
    TempDir dir;
    WriteFile(dir / "one", "same");
    const CompareRun run = RunCompare(dir / "one", dir / "missing");
    EXPECT_EQ(run.result, OP_OPEN_FAILED);
    // Not even "start" is expected: a window told of a start would otherwise wait for a finish.
    EXPECT_TRUE(run.protocol.empty());
}

TEST(CompareEngineTest, AnotherNameForTheFirstFileIsNoDifference)
{
    TempDir dir;
    WriteFile(dir / "one", "same");
    std::filesystem::create_hard_link(dir / "one", dir / "hard");
    // Three ways to name one file: a path spelled differently, a second directory entry and, off
    // Windows, a symbolic link. Comparing path texts alone would miss each of them.
    std::vector<std::string> seconds{dir.path().string() + "/./one", dir / "hard"};
#ifndef _WIN32
    // Wine, where the Windows build is tested, makes no symbolic links.
    std::filesystem::create_symlink(dir / "one", dir / "link");
    seconds.push_back(dir / "link");
#endif
    for (const std::string& second : seconds) {
        SCOPED_TRACE(second);
        const CompareRun run = RunCompare(dir / "one", second);
        EXPECT_EQ(run.result, OP_SUCCESS);
        // No message at all shows that the names were settled as one file before the compare
        // proper began.
        EXPECT_TRUE(run.protocol.empty());
        ScriptedBoxes boxes;
        RecordingWindow window;
        // The job is given paths and opens the files itself. This works here because RunCompare
        // has already let go of its own exclusive hold on the first file.
        CompareThreadProc({dir / "one", second, window.GetSafeHwnd()});
        EXPECT_EQ(boxes.shown, (std::vector<ScriptedBoxes::Box>{
                                   {"No difference is found between the files!", "Prompt", MB_ICONINFORMATION}}));
    }
}

TEST(CompareEngineTest, ACancelSendsTheFinishBeforeTheSecondFileIsClosed)
{
    TempDir dir;
    // Equal files of four blocks: nothing but the cancel can end the run before 100, and the first
    // progress is 25.
    const std::string bytes = RandomBytes(4 * TRANSFER_BLOCK_SIZE);
    WriteFile(dir / "one", bytes);
    WriteFile(dir / "two", bytes);
    RecordingWindow window;
    // Starts false, so a finish that never arrives fails the test as well.
    bool secondHeldAtEnd = false;
    // The handler runs on the comparing thread while CompareFile is still inside its call, so the
    // cancel goes into the very queue that CompareFile polls, and the probe sees the files as they
    // are at that moment.
    window.onMessage = [&](const Message& m) {
        if (m.message == WM_OPERATION_PROGRESS)
            PostThreadMessage(GetCurrentThreadId(), WM_OPERATION_CANCEL, 0, 0);
        if (m.message == WM_OPERATION_STATE && m.lParam == 0) {
            CFile probe;
            // An exclusive open fails while somebody holds the file. The probe is local to this
            // block, so if it did open the file it would let go at once.
            secondHeldAtEnd = !probe.Open(dir / "two", CFile::openReadExclusive);
        }
    };
    // A message left in this thread's queue by an earlier test could otherwise end the compare
    // before its first block.
    DrainThreadQueue();
    CLargeFile first;
    ASSERT_TRUE(first.Open(dir / "one", CFile::openReadExclusive));
    EXPECT_EQ(first.CompareFile(dir / "two", window.GetSafeHwnd()), OP_CANCELLED);
    // The cancel posted at 25 must be seen before the second block is reported, so no "50"
    // follows.
    EXPECT_EQ(window.Protocol(), (std::vector<std::string>{"start", "25", "end"}));
    EXPECT_TRUE(secondHeldAtEnd);
}

#ifndef _WIN32
// Another program may ignore the lock (it is advisory on Linux) and change
// a file after its last block was read: the two are then no longer known to
// be the same.
TEST(CompareEngineTest, AFileChangedAfterItsLastBlockWasReadDiffers)
{
    constexpr std::uint64_t B = TRANSFER_BLOCK_SIZE;
    constexpr struct {
        const char* label;
        const char* changed;
        std::uint64_t length;
    } kCases[] = {
        {"the first file cut short", "one", B},
        {"the second file grown", "two", 5 * B},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const std::string bytes = RandomBytes(4 * B);
        WriteFile(dir / "one", bytes);
        WriteFile(dir / "two", bytes);
        RecordingWindow window;
        window.onMessage = [&](const Message& m) {
            // 100 is sent after the fourth of four equal blocks, so the resize comes when no
            // content is left to read. Only a later look at the files can still turn the result
            // into a difference.
            if (m.message == WM_OPERATION_PROGRESS && m.lParam == 100)
                std::filesystem::resize_file(FileSystemPath(dir / c.changed), c.length);
        };
        CLargeFile first;
        ASSERT_TRUE(first.Open(dir / "one", CFile::openReadExclusive));
        EXPECT_EQ(first.CompareFile(dir / "two", window.GetSafeHwnd()), OP_FILES_DIFFER);
    }
}
#endif

TEST(CompareJobTest, ReportsEachOutcomeInTheCataloguesWords)
{
    TempDir dir;
    WriteFile(dir / "a", "same");
    WriteFile(dir / "b", "same");
    WriteFile(dir / "c", "diff");
    WriteFile(dir / "start", "sam");
    // One box serves both missing-file cases: the text names the path that failed, not whether it
    // was the first or the second.
    const ScriptedBoxes::Box openFailed{
        FileFailure("Fail to open the file!", dir / "missing", Reason(kNoSuchFile)), "Error",
        MB_ICONINFORMATION};
    // The byte in the text counts from 1: "same" against "sam" differs at byte 4, and the shorter
    // file has 3 bytes.
    const struct {
        const char* label;
        std::string first;
        std::string second;
        ScriptedBoxes::Box box;
    } kCases[] = {
        {"identical", dir / "a", dir / "b", {"No difference is found between the files!", "Prompt", MB_ICONINFORMATION}},
        {"different", dir / "a", dir / "c",
         {"The files are different!\nThe first difference is at byte 1.", "Prompt", MB_ICONINFORMATION}},
        {"the second the start of the first", dir / "a", dir / "start",
         {"The files are different!\nThe first difference is at byte 4.\n"
          "The second file is the start of the first: it is shorter, 3 bytes.",
          "Prompt", MB_ICONINFORMATION}},
        {"the first the start of the second", dir / "start", dir / "a",
         {"The files are different!\nThe first difference is at byte 4.\n"
          "The first file is the start of the second: it is shorter, 3 bytes.",
          "Prompt", MB_ICONINFORMATION}},
        {"first missing", dir / "missing", dir / "b", openFailed},
        {"second missing", dir / "a", dir / "missing", openFailed},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        ScriptedBoxes boxes;
        RecordingWindow window;
        // Called as a plain function, so its box has been recorded by the time it returns.
        // Comparing the whole list also fails on a second box.
        CompareThreadProc({c.first, c.second, window.GetSafeHwnd()});
        EXPECT_EQ(boxes.shown, std::vector<ScriptedBoxes::Box>{c.box});
    }
}
