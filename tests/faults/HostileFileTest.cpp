// Files that are not what they seem: FIFOs and devices, names swapped for a
// source while a question is open, and files another program changes while a
// job reads them. Each job refuses or reports; none waits, empties a source or
// calls a changed file a success.

#include "checksum/ChecksumJob.h"
#include "compare/CompareJob.h"
#include "core/Protocol.h"
#include "join/JoinJob.h"
#include "split/SplitJob.h"
#include "split/SplitNames.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace testing_support;

namespace {

// Unit of the cases where a file changes mid-job: the sources hold 4 * B bytes, the split asks for
// parts of B bytes, and a cut to B + 10 leaves one whole block and ten bytes of the second.
constexpr std::size_t B = TRANSFER_BLOCK_SIZE;

#ifndef _WIN32
// The expected sentence with the path filled in. Split and join show it alone, while the checksum
// cases put their own line before it. The callers of this helper and of Append are left out on
// Windows, so both are left out there too and do not become unused functions.
std::string Changed(const std::string& path)
{
    return "The file " + path + " changed while it was being read!";
}

void Append(const std::string& path, const std::string& bytes)
{
    // Without the append flag the stream would truncate the file, and a case meant to grow its
    // source would cut it instead. The temporary stream closes at the end of the statement, so the
    // bytes have reached the file before the job goes on.
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}
#endif

// Runs job with boxes answered OK and returns the text of the last one.
std::string LastBox(const std::function<void(HWND)>& job, ScriptedBoxes& boxes)
{
    // The caller creates the boxes, not this function, so that it can set onShow before the job
    // starts. The window lives here and outlasts the job that is given its handle.
    RecordingWindow window;
    job(window.GetSafeHwnd());
    // A job that ended without a box gives an empty string. That fails the comparison with the
    // expected text, where back() on an empty vector would be undefined.
    return boxes.shown.empty() ? "" : boxes.shown.back().text;
}

} // namespace

#ifndef _WIN32
// Opening a FIFO that has no writer normally blocks, so a job that opened one without care would
// hang this test instead of failing an expectation. The same refusal is expected whether the odd
// name is a source, a part or a destination; the first line of the text tells which role it had.
TEST(HostileFileTest, WhatIsNotARegularFileIsRefusedAtOnceInEveryRole)
{
    const std::string refused = "Not a regular file";
    // Jobs and expected texts are functions of the directory because each case gets a fresh
    // TempDir, created in the loop after this table is built. The text functions hold refused by
    // reference, which is valid because it lives in the same scope as the table.
    const struct {
        const char* label;
        const char* odd; // the name that is made a FIFO or a device
        bool fifo;
        std::function<void(const TempDir&, HWND)> job;
        std::function<std::string(const TempDir&)> text;
    } kCases[] = {
        {"split of a FIFO", "odd", true, [](const TempDir& d, HWND h) { SplitThreadProc({d / "odd", d / "out", 4, h}); },
         [&](const TempDir& d) { return FileFailure("Fail to open the source file!", d / "odd", refused); }},
        {"split of a device", "odd", false, [](const TempDir& d, HWND h) { SplitThreadProc({d / "odd", d / "out", 4, h}); },
         [&](const TempDir& d) { return FileFailure("Fail to open the source file!", d / "odd", refused); }},
        {"a part name that is a FIFO", "out/src.0002", true,
         [](const TempDir& d, HWND h) { SplitThreadProc({d / "src", d / "out", 4, h}); },
         [&](const TempDir& d) { return FileFailure("Fail to create the file", d / "out/src.0002", refused); }},
        {"a part name that is a device", "out/src.0001", false,
         [](const TempDir& d, HWND h) { SplitThreadProc({d / "src", d / "out", 4, h}); },
         [&](const TempDir& d) { return FileFailure("Fail to create the file", d / "out/src.0001", refused); }},
        {"join of a FIFO", "odd", true,
         [](const TempDir& d, HWND h) { JoinThreadProc({{d / "src", d / "odd"}, d / "joined", h}); },
         [&](const TempDir& d) { return "Fail to open file " + (d / "odd") + "!\n" + refused; }},
        {"join of a device", "odd", false,
         [](const TempDir& d, HWND h) { JoinThreadProc({{d / "src", d / "odd"}, d / "joined", h}); },
         [&](const TempDir& d) { return "Fail to open file " + (d / "odd") + "!\n" + refused; }},
        {"join into a FIFO", "odd", true, [](const TempDir& d, HWND h) { JoinThreadProc({{d / "src"}, d / "odd", h}); },
         [&](const TempDir& d) { return FileFailure("Fail to open the destination file!", d / "odd", refused); }},
        {"join into a device", "odd", false, [](const TempDir& d, HWND h) { JoinThreadProc({{d / "src"}, d / "odd", h}); },
         [&](const TempDir& d) { return FileFailure("Fail to open the destination file!", d / "odd", refused); }},
        {"compare with a FIFO", "odd", true,
         [](const TempDir& d, HWND h) { CompareThreadProc({d / "src", d / "odd", h}); },
         [&](const TempDir& d) { return FileFailure("Fail to open the file!", d / "odd", refused); }},
        {"checksum of a FIFO", "odd", true, [](const TempDir& d, HWND h) { ChecksumThreadProc({d / "odd", h}); },
         [&](const TempDir& d) { return FileFailure("Fail to open the file!", d / "odd", refused); }},
        {"checksum of a device", "odd", false, [](const TempDir& d, HWND h) { ChecksumThreadProc({d / "odd", h}); },
         [&](const TempDir& d) { return FileFailure("Fail to open the file!", d / "odd", refused); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        // Ten bytes in parts of 4 make three parts of 4, 4 and 2 bytes. A FIFO at src.0002
        // therefore stands in the way of the middle part, and a device at src.0001 in the way of
        // the first.
        WriteFile(dir / "src", "0123456789");
        // Must come before the FIFO or device is made, since some of the odd names lie inside this
        // folder.
        std::filesystem::create_directory(dir / "out");
        if (c.fifo)
            MakeFifo(dir / c.odd);
        else
            MakeNullDevice(dir / c.odd);
        ScriptedBoxes boxes;
        EXPECT_EQ(LastBox([&](HWND h) { c.job(dir, h); }, boxes), c.text(dir));
        // Where the odd file is a part or a destination, src is the input and must survive the
        // refusal. Where the odd file is the only source, src merely stands by.
        EXPECT_EQ(ReadFile(dir / "src"), "0123456789");
        EXPECT_TRUE(IsFree(dir / "src"));
    }
}
#endif

// Wine, where the Windows build is tested, makes no symbolic links.
#ifndef _WIN32
TEST(HostileFileTest, ASymbolicLinkToARegularFileStillWorks)
{
    TempDir dir;
    WriteFile(dir / "real", "bytes");
    // The checksum must judge the file the link leads to. A check of the name itself, as lstat
    // makes, would see a link and not a regular file, and would refuse it.
    std::filesystem::create_symlink(dir / "real", dir / "link");
    ScriptedBoxes boxes;
    EXPECT_EQ(LastBox([&](HWND h) { ChecksumThreadProc({dir / "link", h}); }, boxes),
              "Succeed in calculating the checksum!");
}
#endif

// Neither joined nor src.0001 exists when a job starts, so no comparison made before the question
// can find a clash. The swap then makes that name lead to a source, and opening it with truncation
// would destroy the input. The job has to look again once the user has confirmed.
TEST(HostileFileTest, ANameMadeASourceAfterTheCheckIsNeverEmptied)
{
    const struct {
        const char* label;
        std::function<void(const TempDir&)> swap; // done while the confirmation is open
        std::function<void(const TempDir&, HWND)> job;
        std::function<std::string(const TempDir&)> text;
    } kCases[] = {
#ifndef _WIN32
        {"join destination made a symbolic link to a source",
         [](const TempDir& d) { std::filesystem::create_symlink(d / "src", d / "joined"); },
         [](const TempDir& d, HWND h) { JoinThreadProc({{d / "src"}, d / "joined", h}); },
         [](const TempDir&) { return std::string("The destination file is one of the source files!"); }},
#endif
        {"join destination made a hard link to a source",
         [](const TempDir& d) { std::filesystem::create_hard_link(d / "src", d / "joined"); },
         [](const TempDir& d, HWND h) { JoinThreadProc({{d / "src"}, d / "joined", h}); },
         [](const TempDir&) { return std::string("The destination file is one of the source files!"); }},
        {"join destination made a hard link to an empty source",
         [](const TempDir& d) { std::filesystem::create_hard_link(d / "empty", d / "joined"); },
         [](const TempDir& d, HWND h) { JoinThreadProc({{d / "src", d / "empty", d / "src"}, d / "joined", h}); },
         [](const TempDir&) { return std::string("The destination file is one of the source files!"); }},
#ifndef _WIN32
        // Where the file system has no locks, only the check of the opened part keeps the source.
        {"part name made a hard link to the source, without locks",
         [](const TempDir& d) {
             // This split writes into the folder that holds the source, so src.0001 is the path of
             // its first part, and after this line it is also the source itself.
             std::filesystem::create_hard_link(d / "src", d / "src.0001");
             // Armed inside the swap and not before the job, so lock calls made before the
             // question are left alone. ENOLCK is the error for a lock that cannot be had.
             ArmFileFault(FileCall::Lock, 1, ENOLCK);
         },
         [](const TempDir& d, HWND h) { SplitThreadProc({d / "src", d.path().string(), 4, h}); },
         [](const TempDir& d) {
             return FileFailure("Fail to create the file", d / "src.0001", "It is the same file as " + (d / "src"));
         }},
#endif
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        WriteFile(dir / "src", "0123456789");
        // The case that uses this file lists it between two uses of src, so the clash must be
        // found on a source that adds no bytes to the joined file.
        WriteFile(dir / "empty", "");
        ScriptedBoxes boxes;
        boxes.onShow = [&](const ScriptedBoxes::Box& box) {
            // The OK/Cancel flags mark the confirmation, so result boxes with other flags do not
            // trigger the swap. It can run just once per case: creating a link under a name that
            // already exists throws.
            if (box.flags == MB_OKCANCEL)
                c.swap(dir);
        };
        EXPECT_EQ(LastBox([&](HWND h) { c.job(dir, h); }, boxes), c.text(dir));
        // Clears the lock fault that one case arms, before the files are read back and the next
        // case begins.
        ResetFileCalls();
        EXPECT_EQ(ReadFile(dir / "src"), "0123456789");
        // An empty file looks the same after being truncated, so for that case the text of the box
        // is the real proof and this line only shows that nothing was written into it.
        EXPECT_EQ(ReadFile(dir / "empty"), "");
    }
}

// On Windows no other program can change a file while a job holds it.
#ifndef _WIN32
TEST(HostileFileTest, AFileChangedDuringTheJobIsReportedNeverASuccess)
{
    // Both src and other get these same bytes, so a compare would find no difference if neither
    // were touched. The expected difference comes from the cut alone.
    const std::string four = RandomBytes(4 * B);
    const struct {
        const char* label;
        bool atConfirmation; // else at the first progress
        std::function<void(const TempDir&)> change;
        std::function<void(const TempDir&, HWND)> job;
        // Compare is the exception among these texts: a file cut from 4 * B to B + 10 bytes is
        // expected to be called different, not changed. In the cases that act at the confirmation,
        // the expected report requires the job to remember the file as it was before it asked.
        std::function<std::string(const TempDir&)> text;
    } kCases[] = {
        {"split of a source cut short", false, [](const TempDir& d) { std::filesystem::resize_file(d / "src", B + 10); },
         [](const TempDir& d, HWND h) { SplitThreadProc({d / "src", d / "out", B, h}); },
         [](const TempDir& d) { return Changed(d / "src"); }},
        {"split of a source that grows", false, [](const TempDir& d) { Append(d / "src", "tail"); },
         [](const TempDir& d, HWND h) { SplitThreadProc({d / "src", d / "out", B, h}); },
         [](const TempDir& d) { return Changed(d / "src"); }},
        {"split of a source cut while the question is open", true,
         [](const TempDir& d) { std::filesystem::resize_file(d / "src", 10); },
         [](const TempDir& d, HWND h) { SplitThreadProc({d / "src", d / "out", B, h}); },
         [](const TempDir& d) { return Changed(d / "src"); }},
        {"join of a source cut after the confirmation", true,
         [](const TempDir& d) { std::filesystem::resize_file(d / "other", 10); },
         [](const TempDir& d, HWND h) { JoinThreadProc({{d / "src", d / "other"}, d / "out/joined", h}); },
         [](const TempDir& d) { return Changed(d / "other"); }},
        {"join of a source that grows", false, [](const TempDir& d) { Append(d / "src", "tail"); },
         [](const TempDir& d, HWND h) { JoinThreadProc({{d / "src", d / "other"}, d / "out/joined", h}); },
         [](const TempDir& d) { return Changed(d / "src"); }},
        {"checksum of a file cut short", false, [](const TempDir& d) { std::filesystem::resize_file(d / "src", B + 10); },
         [](const TempDir& d, HWND h) { ChecksumThreadProc({d / "src", h}); },
         [](const TempDir& d) { return "Fail to calculate the checksum!\n" + Changed(d / "src"); }},
        {"checksum of a file that grows", false, [](const TempDir& d) { Append(d / "src", "tail"); },
         [](const TempDir& d, HWND h) { ChecksumThreadProc({d / "src", h}); },
         [](const TempDir& d) { return "Fail to calculate the checksum!\n" + Changed(d / "src"); }},
        {"compare with a file cut short", false, [](const TempDir& d) { std::filesystem::resize_file(d / "other", B + 10); },
         [](const TempDir& d, HWND h) { CompareThreadProc({d / "src", d / "other", h}); },
         [](const TempDir&) { return std::string("The files are different!"); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        WriteFile(dir / "src", four);
        WriteFile(dir / "other", four);
        // Parts and the joined file go here, apart from the sources that are being changed.
        std::filesystem::create_directory(dir / "out");
        ScriptedBoxes boxes;
        boxes.onShow = [&](const ScriptedBoxes::Box& box) {
            if (c.atConfirmation && box.flags == MB_OKCANCEL)
                c.change(dir);
        };
        RecordingWindow window;
        // Starting as true in the confirmation cases keeps the progress handler below from making
        // the change a second time.
        bool changed = c.atConfirmation;
        window.onMessage = [&](const Message& m) {
            if (!changed && m.message == WM_OPERATION_PROGRESS) {
                // Set before the change is made, so later progress messages do nothing. Without
                // it, the growing cases would append their tail again at each message.
                changed = true;
                c.change(dir);
            }
        };
        c.job(dir, window.GetSafeHwnd());
        // Stops before back() is called on an empty vector. An ASSERT leaves the whole test, so
        // the remaining cases do not run either.
        ASSERT_FALSE(boxes.shown.empty());
        EXPECT_EQ(boxes.shown.back().text, c.text(dir));
        const auto protocol = window.Protocol();
        // A job that breaks off must still close each progress it opened. Equal counts also allow
        // a job that failed before starting any.
        EXPECT_EQ(std::count(protocol.begin(), protocol.end(), "start"), std::count(protocol.begin(), protocol.end(), "end"));
    }
}
#endif

TEST(HostileFileTest, EveryWrittenFileIsFlushedBeforeSuccessIsShown)
{
    const struct {
        const char* label;
        std::function<void(const TempDir&, HWND)> job;
        const char* success;
        // One flush per file written: ten bytes in parts of 4 make three files, while joining src
        // to itself writes a single file from two sources. The match is exact, so an extra flush
        // fails as well.
        int flushes;
    } kCases[] = {
        {"split into three parts", [](const TempDir& d, HWND h) { SplitThreadProc({d / "src", d / "out", 4, h}); },
         "Succeed in splitting the file!", 3},
        {"join", [](const TempDir& d, HWND h) { JoinThreadProc({{d / "src", d / "src"}, d / "out/joined", h}); },
         "Succeed in joining the files!", 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        WriteFile(dir / "src", "0123456789");
        std::filesystem::create_directory(dir / "out");
        ScriptedBoxes boxes;
        // Stays at -1 if the success box never appears, which matches no expected count.
        int flushedBySuccess = -1;
        boxes.onShow = [&](const ScriptedBoxes::Box& box) {
            // The count is taken while the success box is being shown, not after the job returns,
            // so a flush that comes later is not counted.
            if (box.text == c.success)
                flushedBySuccess = FileCallCount(FileCall::Flush);
        };
        // Starts the count afresh, so flushes from the previous case are not added to this one.
        ResetFileCalls();
        RecordingWindow window;
        c.job(dir, window.GetSafeHwnd());
        EXPECT_EQ(flushedBySuccess, c.flushes);
    }
}

// File systems that number every file 0, or repeat numbers (FUSE, CIFS
// across volumes, 9p): the paths the system resolves the files to tell them apart.
TEST(HostileFileTest, WhereTheFileSystemNumbersNoFileTheirPathsTellThemApart)
{
    TempDir dir;
    WriteFile(dir / "src", "0123456789");
    // Same length as src and different only in the last digit, which is why compare must name byte
    // 10.
    WriteFile(dir / "other", "0123456780");
    // The destructor restores the file calls even when the ASSERT in the loop leaves the test
    // early, so later tests do not run with hidden numbers.
    const struct HiddenNumbers {
        HiddenNumbers() { HideFileNumbers(); }
        ~HiddenNumbers() { ResetFileCalls(); }
    } hidden;
    // The cases share one directory and run in order. Split puts its parts beside the source: if
    // equal numbers alone meant the same file, src.0001 would be taken for src and refused. The
    // join into ./src tests the opposite error, because the two spellings differ as strings but
    // resolve to one file.
    const struct {
        const char* label;
        std::function<void(HWND)> job;
        std::string text;
    } kCases[] = {
        {"split into parts", [&](HWND h) { SplitThreadProc({dir / "src", dir.path().string(), 4, h}); },
         "Succeed in splitting the file!"},
        {"join into a new file", [&](HWND h) { JoinThreadProc({{dir / "src", dir / "other"}, dir / "joined", h}); },
         "Succeed in joining the files!"},
        {"join into a source spelled another way",
         [&](HWND h) { JoinThreadProc({{dir / "other", dir / "src"}, dir / "./src", h}); },
         "The destination file is one of the source files!"},
        {"compare of two files", [&](HWND h) { CompareThreadProc({dir / "src", dir / "other", h}); },
         "The files are different!\nThe first difference is at byte 10."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        ScriptedBoxes boxes;
        RecordingWindow window;
        c.job(window.GetSafeHwnd());
        ASSERT_FALSE(boxes.shown.empty());
        EXPECT_EQ(boxes.shown.back().text, c.text);
    }
    EXPECT_EQ(ReadFile(dir / "src"), "0123456789");
    // The bytes of src followed by those of other, left by the second case; the refused join after
    // it must not have disturbed them.
    EXPECT_EQ(ReadFile(dir / "joined"), "01234567890123456780");
}
