#include "checksum/ChecksumJob.h"
#include "core/LargeFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

using namespace testing_support;

namespace {

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

#ifdef _WIN32
// Windows has no md5sum: the file's bytes hashed in one piece, as a text, are
// the reference for the same bytes hashed block by block.
std::string Md5sum(const std::string& path)
{
    RecordingWindow window;
    CLargeFile unopened;
    char digest[33] = {};
    unopened.CalculateMD5(window.GetSafeHwnd(), ReadFile(path), false, false, digest);
    return digest;
}
#else
std::string Md5sum(const std::string& path)
{
    std::string output;
    if (FILE* pipe = ::popen(("md5sum '" + path + "'").c_str(), "r")) {
        char line[128];
        if (std::fgets(line, sizeof line, pipe) != nullptr)
            output.assign(line, 32);
        ::pclose(pipe);
    }
    return output;
}
#endif

struct Md5Run {
    int result;
    std::string digest;
    std::vector<std::string> protocol;
    int polls;
};

Md5Run RunFile(const std::string& path)
{
    RecordingWindow window;
    CLargeFile file;
    EXPECT_TRUE(file.Open(path, CFile::openReadExclusive));
    char digest[33] = "untouched";
    int result = -1;
    const int polls = CountPolls([&] { result = file.CalculateMD5(window.GetSafeHwnd(), "", true, true, digest); });
    return {result, digest, window.Protocol(), polls};
}

} // namespace

TEST(Md5EngineTest, TheTestSuiteOfRfc1321InBothCases)
{
    constexpr struct {
        const char* text;
        const char* digest;
    } kSuite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : kSuite) {
        SCOPED_TRACE(c.text);
        for (const bool upper : {false, true}) {
            RecordingWindow window;
            CLargeFile unopened;
            char digest[33] = {};
            EXPECT_EQ(unopened.CalculateMD5(window.GetSafeHwnd(), c.text, false, upper, digest), 1);
            std::string expected = c.digest;
            if (upper)
                std::transform(expected.begin(), expected.end(), expected.begin(),
                               [](unsigned char ch) { return std::toupper(ch); });
            EXPECT_EQ(std::string(digest), expected);
            // A text has no start and no progress, only the finish.
            EXPECT_EQ(window.Protocol(), std::vector<std::string>{"end"});
        }
    }
}

TEST(Md5EngineTest, FilesAroundTheBlockSizeAgreeWithMd5sum)
{
    constexpr std::size_t B = TRANSFER_BLOCK_SIZE;
    const struct {
        std::size_t size;
        std::vector<std::string> protocol;
        int polls;
    } kCases[] = {
        {0, {"start", "end"}, 0},
        {1, {"start", "100", "end"}, 1},
        {B - 1, {"start", "100", "end"}, 1},
        {B, {"start", "100", "end"}, 1},
        {B + 1, {"start", "99", "100", "end"}, 2},
        {1000000, {"start", "32", "65", "98", "100", "end"}, 4},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.size);
        TempDir dir;
        WriteFile(dir / "f", RandomBytes(c.size, static_cast<std::uint32_t>(c.size)));
        const Md5Run run = RunFile(dir / "f");
        EXPECT_EQ(run.result, 1);
        EXPECT_EQ(Lower(run.digest), Md5sum(dir / "f"));
        EXPECT_EQ(run.digest.find_first_of("abcdef"), std::string::npos);
        EXPECT_EQ(run.protocol, c.protocol);
        EXPECT_EQ(run.polls, c.polls);
    }
}

TEST(Md5EngineTest, ACancelDuringTheLastShortBlockIsSeenAndLeavesTheOutput)
{
    TempDir dir;
    WriteFile(dir / "f", RandomBytes(TRANSFER_BLOCK_SIZE + 10));
    RecordingWindow window;
    window.CancelOnProgress(99);
    CLargeFile file;
    ASSERT_TRUE(file.Open(dir / "f", CFile::openReadExclusive));
    char digest[33] = "untouched";
    EXPECT_EQ(file.CalculateMD5(window.GetSafeHwnd(), "", true, true, digest), 0);
    EXPECT_EQ(std::string(digest), "untouched");
    EXPECT_EQ(window.Protocol(), (std::vector<std::string>{"start", "99", "100", "end"}));
}

#ifndef _WIN32
TEST(Md5EngineTest, AFailedReadIsAFailureNotTheEndOfTheFile)
{
    // Reading this process's memory at offset 0 fails with EIO.
    RecordingWindow window;
    CLargeFile file;
    ASSERT_TRUE(file.Open("/proc/self/mem", CFile::openReadExclusive));
    char digest[33] = "untouched";
    EXPECT_EQ(file.CalculateMD5(window.GetSafeHwnd(), "", true, true, digest), 0);
    EXPECT_EQ(std::string(digest), "");
    EXPECT_EQ(window.Protocol(), (std::vector<std::string>{"start", "end"}));
    ASSERT_TRUE(file.GetIoError().has_value());
    EXPECT_EQ(file.GetIoError()->GetCause(), CFileException::readError);
}
#endif

TEST(Md5EngineTest, ACancelLeavesTheReadInFlightBehind)
{
    TempDir dir;
    WriteFile(dir / "f", RandomBytes(4 * TRANSFER_BLOCK_SIZE));
    // The second block is asked for before the first is hashed, and its
    // read stays in flight, as on a failing disk.
    ScopedHeldCall held(FileCall::Read, 2);
    RecordingWindow window;
    DrainThreadQueue();
    window.onMessage = [&](const Message& m) {
        if (m.message != WM_OPERATION_PROGRESS)
            return;
        EXPECT_TRUE(Eventually(FileCallHeld));
        PostThreadMessage(GetCurrentThreadId(), WM_OPERATION_CANCEL, 0, 0);
    };
    {
        CLargeFile file;
        ASSERT_TRUE(file.Open(dir / "f", CFile::openReadExclusive));
        char digest[33] = "untouched";
        EXPECT_EQ(file.CalculateMD5(window.GetSafeHwnd(), "", true, true, digest), 0);
        EXPECT_FALSE(held.TimedOut()) << "the cancel waited for the read in flight";
        EXPECT_EQ(std::string(digest), "untouched");
        EXPECT_EQ(window.Protocol(), (std::vector<std::string>{"start", "25", "end"}));
    }
    // The read left behind keeps the file until it ends, then lets go of it.
    EXPECT_TRUE(FileCallHeld());
    EXPECT_FALSE(IsFree(dir / "f"));
    held.Release();
    EXPECT_TRUE(Eventually([&] { return IsFree(dir / "f"); }));
}

TEST(Md5EngineTest, AFileOpenedPartWayIsHashedFromThereToItsEnd)
{
    TempDir dir;
    const std::string bytes = RandomBytes(TRANSFER_BLOCK_SIZE + 100);
    WriteFile(dir / "f", bytes);
    WriteFile(dir / "rest", bytes.substr(1000));
    RecordingWindow window;
    CLargeFile file;
    ASSERT_TRUE(file.Open(dir / "f", CFile::openReadExclusive));
    file.Seek(1000, CFile::begin);
    char digest[33] = {};
    EXPECT_EQ(file.CalculateMD5(window.GetSafeHwnd(), "", true, false, digest), 1);
    EXPECT_EQ(std::string(digest), Md5sum(dir / "rest"));
    EXPECT_EQ(window.Protocol().back(), "end");
}

TEST(Md5EngineTest, AFailureEmptiesTheOutputBeforeTheFinishIsSent)
{
    TempDir dir;
    WriteFile(dir / "f", RandomBytes(3 * TRANSFER_BLOCK_SIZE));
    constexpr int kFailingReads[] = {1, 3};
    for (const int k : kFailingReads) {
        SCOPED_TRACE(k);
        RecordingWindow window;
        CLargeFile file;
        ASSERT_TRUE(file.Open(dir / "f", CFile::openReadExclusive));
        char digest[33] = "untouched";
        std::string atFinish = "no finish";
        window.onMessage = [&](const Message& m) {
            if (m.message == WM_OPERATION_STATE && m.lParam == 0)
                atFinish = digest;
        };
        ScopedFileFault fault(FileCall::Read, k, kIoError);
        EXPECT_EQ(file.CalculateMD5(window.GetSafeHwnd(), "", true, true, digest), 0);
        EXPECT_EQ(atFinish, "");
        EXPECT_EQ(std::string(digest), "");
        ASSERT_TRUE(file.GetIoError().has_value());
        EXPECT_EQ(file.GetIoError()->GetCause(), CFileException::readError);
    }
}

TEST(ChecksumJobTest, TheDigestReachesTheDialogOnlyAfterTheSuccessBox)
{
    TempDir dir;
    WriteFile(dir / "empty", "");
    ScriptedBoxes boxes;
    RecordingWindow window;
    std::vector<std::string> events;
    boxes.onShow = [&](const ScriptedBoxes::Box& box) { events.push_back("box " + box.text); };
    window.onMessage = [&](const Message& m) {
        if (m.message == WM_OPERATION_STATE && m.lParam == 0)
            events.push_back(m.wParam != 0 ? "digest " + std::string(reinterpret_cast<const char*>(m.wParam))
                                           : "finished");
    };
    ChecksumThreadProc({dir / "empty", window.GetSafeHwnd()});
    EXPECT_EQ(events, (std::vector<std::string>{"finished", "box Succeed in calculating the checksum!",
                                                "digest D41D8CD98F00B204E9800998ECF8427E"}));
    EXPECT_EQ(boxes.shown[0].caption, "Prompt");
}

TEST(ChecksumJobTest, FailuresAndCancelAreReported)
{
    TempDir dir;
    WriteFile(dir / "big", RandomBytes(3 * TRANSFER_BLOCK_SIZE));
    const struct {
        const char* label;
        std::string path;
        bool cancel;
        ScriptedBoxes::Box box;
    } kCases[] = {
        {"missing file", dir / "missing", false,
         {FileFailure("Fail to open the file!", dir / "missing", Reason(kNoSuchFile)), "Error",
          MB_ICONINFORMATION}},
        {"cancelled", dir / "big", true, {"Fail to calculate the checksum!", "Prompt", MB_ICONINFORMATION}},
#ifndef _WIN32
        {"read error", "/proc/self/mem", false,
         {FileFailure("Fail to calculate the checksum!", "/proc/self/mem", "Input/output error"), "Prompt",
          MB_ICONINFORMATION}},
#endif
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        ScriptedBoxes boxes;
        RecordingWindow window;
        window.onMessage = [&](const Message& m) {
            if (c.cancel && m.message == WM_OPERATION_PROGRESS)
                PostThreadMessage(GetCurrentThreadId(), WM_OPERATION_CANCEL, 0, 0);
            EXPECT_EQ(m.wParam, 0u) << "no digest may be handed over";
        };
        DrainThreadQueue();
        ChecksumThreadProc({c.path, window.GetSafeHwnd()});
        EXPECT_EQ(boxes.shown, std::vector<ScriptedBoxes::Box>{c.box});
    }
}
