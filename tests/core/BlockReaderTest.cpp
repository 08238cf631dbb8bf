// The reading threads of compare and checksum: whatever ends an operation,
// its finish and its return find no file held by a thread of its own.

#include "core/LargeFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace testing_support;

namespace {

#ifndef _WIN32
// How many descriptors of this process are open on the file at path.
int HandlesOn(const std::string& path)
{
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0)
        return -1;
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        struct stat open {};
        if (::stat(entry.path().c_str(), &open) == 0 && open.st_dev == file.st_dev && open.st_ino == file.st_ino)
            ++count;
    }
    return count;
}
#endif

} // namespace

TEST(BlockReaderTest, NoThreadHoldsAFileWhenTheFinishIsSentOrOnceTheOperationReturns)
{
    constexpr std::size_t B = TRANSFER_BLOCK_SIZE;
    const std::string bytes = RandomBytes(8 * B);
    std::string changed = bytes;
    changed[B] = static_cast<char>(changed[B] ^ 0x01);
    // The operation on "one", opened as its job opens it, and its result.
    using Run = std::function<int(const TempDir&, HWND)>;
    const Run compare = [](const TempDir& dir, HWND hWnd) {
        CLargeFile first;
        EXPECT_TRUE(first.Open(dir / "one", CFile::openReadExclusive));
        return static_cast<int>(first.CompareFile(dir / "two", hWnd));
    };
    const Run digest = [](const TempDir& dir, HWND hWnd) {
        CLargeFile file;
        EXPECT_TRUE(file.Open(dir / "one", CFile::openReadExclusive));
        char text[33] = {};
        return file.CalculateMD5(hWnd, "", true, true, text);
    };
    const struct {
        const char* label;
        std::string two;
        Run run;
        // What the compare returns, or the digest: 0 for a cancel.
        int result;
        bool cancel;
        // The reading thread's second request, as the run counts its reads:
        // held, as on a failing disk, until the end has waited for it; 0 where
        // the thread has read to the end before the operation ends.
        int heldRead;
        // The file the reading thread reads, and how many handles of it are
        // open when the finish is sent: the job's own, and the compare's own
        // second file, which is closed after the finish unless the files are
        // the same; never the thread's.
        const char* read;
        int handlesAtFinish;
    } kCases[] = {
        {"compare, the same", bytes, compare, static_cast<int>(OP_SUCCESS), false, 0, "two", 0},
        // The first file's first read and the thread's first request are
        // the first two; the first file's second read waits for the first
        // progress.
        {"compare, differing in block two", changed, compare, static_cast<int>(OP_FILES_DIFFER), false, 3, "two", 1},
        {"compare, cancelled", bytes, compare, static_cast<int>(OP_CANCELLED), true, 3, "two", 1},
        {"checksum, cancelled", bytes, digest, 0, true, 2, "one", 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        WriteFile(dir / "one", bytes);
        WriteFile(dir / "two", c.two);
        std::optional<ScopedHeldCall> held;
        if (c.heldRead != 0)
            held.emplace(FileCall::Read, c.heldRead, 1000);
        RecordingWindow window;
        bool freeAtFinish = false;
        int handlesAtFinish = -1;
        bool progressed = false;
        window.onMessage = [&](const Message& m) {
            if (m.message == WM_OPERATION_PROGRESS && !progressed) {
                progressed = true;
                if (held) {
                    EXPECT_TRUE(Eventually(FileCallHeld));
                }
                if (c.cancel)
                    PostThreadMessage(GetCurrentThreadId(), WM_OPERATION_CANCEL, 0, 0);
            }
            if (m.message == WM_OPERATION_STATE && m.lParam == 0) {
                freeAtFinish = IsFree(dir / c.read);
#ifndef _WIN32
                handlesAtFinish = HandlesOn(dir / c.read);
#endif
            }
        };
        DrainThreadQueue();
        EXPECT_EQ(c.run(dir, window.GetSafeHwnd()), c.result);
        EXPECT_EQ(window.Protocol().back(), "end");
        if (held) {
            EXPECT_TRUE(held->TimedOut()) << "the end did not wait for the read in flight";
        }
        EXPECT_EQ(freeAtFinish, c.handlesAtFinish == 0);
#ifndef _WIN32
        EXPECT_EQ(handlesAtFinish, c.handlesAtFinish);
#endif
        EXPECT_TRUE(IsFree(dir / "one"));
        EXPECT_TRUE(IsFree(dir / "two"));
    }
}
