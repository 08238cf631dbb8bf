/*
 * Checks what RunJob makes of a job that runs short of a resource. Each job is run with a chosen
 * memory allocation failing, and must end with 1, one error box, paired window messages and its
 * source file free. A checksum refused its reading thread must instead succeed, with the same
 * digest. The count of calls after each run shows that the fault was really met.
 */
#include "checksum/ChecksumJob.h"
#include "compare/CompareJob.h"
#include "core/Catalogue.h"
#include "core/LargeFile.h"
#include "core/Protocol.h"
#include "join/JoinJob.h"
#include "split/SplitJob.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

using namespace testing_support;

namespace {

// Taken from the standard library, so that the expected text matches on every platform.
std::string OutOfMemory()
{
    return std::make_error_code(std::errc::not_enough_memory).message();
}

} // namespace

TEST(RunJobTest, AJobWithoutMemoryEndsWithOneBoxAndTheFrameAtRest)
{
    TempDir dir;
    const std::string bytes = RandomBytes(3 * TRANSFER_BLOCK_SIZE);
    WriteFile(dir / "src", bytes);
    // The same bytes as "src", so that the comparison finds no difference and gets as far as its
    // second block.
    WriteFile(dir / "copy", bytes);
    const struct {
        const char* label;
        std::function<unsigned(HWND)> job;
        // How many allocations of a block go well before the one that fails.
        int blocksBefore;
        // Only the checksum has sent its start when memory fails, so only it owes an end.
        std::vector<std::string> protocol;
    } kCases[] = {
        {"split", [&](HWND h) { return SplitThreadProc({dir / "src", dir.path().string(), TRANSFER_BLOCK_SIZE, h}); },
         0, {}},
        {"join", [&](HWND h) { return JoinThreadProc({{dir / "src", dir / "copy"}, dir / "joined", h}); }, 0, {}},
        {"compare, second block", [&](HWND h) { return CompareThreadProc({dir / "src", dir / "copy", h}); }, 1, {}},
        {"checksum", [&](HWND h) { return ChecksumThreadProc({dir / "src", h}); }, 0, {"start", "end"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        ScriptedBoxes boxes;
        RecordingWindow window;
        // Calls count from 1, so one good block before the failure means that the second call
        // fails.
        ScopedFileFault fault(ResourceCall::Memory, c.blocksBefore + 1, 1);
        EXPECT_EQ(RunJob([&] { return c.job(window.GetSafeHwnd()); }), 1u);
        // No further block was asked for after the one that failed.
        EXPECT_EQ(FileCallCount(ResourceCall::Memory), c.blocksBefore + 1);
        ASSERT_FALSE(boxes.shown.empty());
        // The last box, because a question may have come before it.
        EXPECT_EQ(boxes.shown.back(), (ScriptedBoxes::Box{"Fail to complete the operation!\n" + OutOfMemory(),
                                                          "Error", MB_ICONINFORMATION}));
        EXPECT_EQ(window.Protocol(), c.protocol);
        // The job let go of every file it held before it was reported.
        EXPECT_TRUE(IsFree(dir / "src"));
    }
}

TEST(RunJobTest, AChecksumWithoutAReaderThreadReadsInTurn)
{
    TempDir dir;
    WriteFile(dir / "f", RandomBytes(3 * TRANSFER_BLOCK_SIZE + 5));
    RecordingWindow reference;
    // Room for 32 hexadecimal digits and the closing zero.
    char expected[33] = {};
    CLargeFile unopened;
    // The digest to compare with comes from the bytes in memory, so it does not depend on how the
    // job reads the file.
    ASSERT_NE(unopened.CalculateMD5(reference.GetSafeHwnd(), ReadFile(dir / "f"), false, true, expected), 0);

    ScriptedBoxes boxes;
    RecordingWindow window;
    // Set only after the reference digest is made, so that the one thread call counted below is
    // the job's own.
    ScopedFileFault fault(ResourceCall::Thread, 1, EAGAIN);
    EXPECT_EQ(RunJob([&] { return ChecksumThreadProc({dir / "f", window.GetSafeHwnd()}); }), 0u);
    EXPECT_EQ(FileCallCount(ResourceCall::Thread), 1);
    // The success box alone: the refused thread is not reported to the person.
    EXPECT_EQ(boxes.shown, (std::vector<ScriptedBoxes::Box>{
                               {"Succeed in calculating the checksum!", "Prompt", MB_ICONINFORMATION}}));
    EXPECT_EQ(window.digest, expected);
}
