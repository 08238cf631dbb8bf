/*
 * Tests what the split and join jobs do about the room on the destination's file system before
 * they write. The job functions are called directly, so a run has ended and its return value, the
 * boxes it showed and the files on disk can be compared as soon as the call returns. Answers and
 * pretended file system limits are set up before the run, because the job asks while it runs. The
 * pretended limits are shared by the whole process and last until ResetFileCalls, so scoped
 * objects lift them even when an ASSERT leaves a test early. Outside Windows the same refusals are
 * also met on really mounted small file systems.
 */
#include "core/Room.h"
#include "join/JoinJob.h"
#include "platform/FileFaults.h"
#include "platform/Path.h"
#include "split/SplitJob.h"
#include "split/SplitNames.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

using namespace testing_support;

namespace {

using Boxes = std::vector<ScriptedBoxes::Box>;

// Boxes are compared whole, so the wording, the caption and the flags here must match the job's
// question exactly. The numbers are plain byte counts without separators.
ScriptedBoxes::Box RoomQuestion(std::uint64_t needed, const std::string& folder, std::uint64_t free)
{
    return {"Writing needs " + std::to_string(needed) + " bytes in " + folder + ", but only " + std::to_string(free)
                + " bytes are free there. A file system that compresses or deduplicates can hold more than it says "
                  "is free. Go on anyway?",
            "Prompt", MB_OKCANCEL};
}

// The unit the temporary folder's file system gives room in.
std::uint64_t AllocationUnit(const std::string& folder)
{
    // An EXPECT is used because ASSERT can only leave a function that returns void. After a
    // failure the test therefore goes on with whatever unit the struct holds.
    VolumeRoom room;
    EXPECT_TRUE(RoomAt(folder, room));
    return room.allocationUnit;
}

// Until the test ends, every file system says it has at most bytes free.
class ScopedFreeSpace {
public:
    explicit ScopedFreeSpace(std::uint64_t bytes) { LimitFreeSpace(bytes); }
    // ResetFileCalls also ends a pretended FAT and an armed file fault, so an object of this class
    // should not end while one of those is still needed.
    ~ScopedFreeSpace() { ResetFileCalls(); }
    // A copy would lift the limit when it is destroyed, while the first object still counts on it.
    ScopedFreeSpace(const ScopedFreeSpace&) = delete;
    ScopedFreeSpace& operator=(const ScopedFreeSpace&) = delete;
};

} // namespace

TEST(RoomTest, TheSystemTellsWhatAFoldersFileSystemCanTake)
{
    TempDir dir;
    VolumeRoom room;
    ASSERT_TRUE(RoomAt(dir.path().string(), room));
    EXPECT_GT(room.freeBytes, 0u);
    EXPECT_GE(room.allocationUnit, 1u);
    // The temporary folder is no FAT stick.
    EXPECT_EQ(room.largestFile, ~std::uint64_t{0});
    EXPECT_FALSE(RoomAt(dir / "missing", room));
    {
        const ScopedFreeSpace full(1000);
        ASSERT_TRUE(RoomAt(dir.path().string(), room));
        // The limit is a ceiling, so this equality needs a temporary folder that really has 1000
        // bytes or more free.
        EXPECT_EQ(room.freeBytes, 1000u);
    }
    // Room is counted in whole allocation units: an empty file takes none, 1 byte takes a full
    // 4096, and 4097 bytes spill into a second unit, giving 8192.
    EXPECT_EQ(RoomFor(0, 4096), 0u);
    EXPECT_EQ(RoomFor(1, 4096), 4096u);
    EXPECT_EQ(RoomFor(4096, 4096), 4096u);
    EXPECT_EQ(RoomFor(4097, 4096), 8192u);
    // The trailing separator stays on the folder, and a bare name yields the current folder. This
    // is why the join cases below expect "set/" in their question where the split expects "out".
    EXPECT_EQ(FolderOfFile(dir / "joined"), dir.path().string() + PATH_SEPARATOR);
    EXPECT_EQ(FolderOfFile("joined"), ".");
}

// Split, join and a checked join, each writing three allocation units, against
// the free space the file system reports.
TEST(RoomTest, SplitAndJoinAskBeforeWritingMoreThanIsFree)
{
    TempDir probe;
    // Each case makes its own folder later, so the unit is taken from a probe folder beforehand.
    // With parts of exactly one unit nothing is rounded up, and the room needed is exactly 3 *
    // unit for the split and the join alike.
    const std::uint64_t unit = AllocationUnit(probe.path().string());
    const std::string bytes = RandomBytes(3 * unit);
    const ScriptedBoxes::Box splitQuestion = SplitConfirmation(3);
    const ScriptedBoxes::Box joinQuestion = JoinConfirmation(3, 3 * unit);
    // Cuts the parts by hand: part 2, for example, gets the bytes from unit up to 2 * unit.
    const std::function<void(const TempDir&)> writeParts = [&bytes, unit](const TempDir& dir) {
        for (std::uint32_t k = 1; k <= 3; ++k)
            WriteFile(PartPath(dir / "set/src", k), bytes.substr((k - 1) * unit, unit));
    };
    // Makes the parts with a real split, whose boxes go to a recorder of its own. That recorder is
    // gone before the case creates its own, so the first box seen there belongs to the operation
    // under test.
    const std::function<void(const TempDir&)> writeChecksummedParts = [unit](const TempDir& dir) {
        ScriptedBoxes made;
        EXPECT_EQ(SplitThreadProc({dir / "src", dir / "set", unit, 0, true}), 0u);
    };
    const auto split = [unit](const TempDir& dir, HWND window) {
        return SplitThreadProc({dir / "src", dir / "out", unit, window});
    };
    const auto join = [](const TempDir& dir, HWND window) {
        return JoinThreadProc({{dir / "set/src.0001", dir / "set/src.0002", dir / "set/src.0003"}, dir / "set/src", window});
    };
    // The old files are as long as the new ones but hold other bytes. Emptying them gives back
    // three units, which covers the whole need even when nothing is free.
    const auto earlierParts = [unit](const TempDir& dir) {
        for (std::uint32_t k = 1; k <= 3; ++k)
            WriteFile(PartPath(dir / "out/src", k), std::string(unit, 'x'));
    };
    const auto earlierJoin = [unit](const TempDir& dir) { WriteFile(dir / "set/src", std::string(3 * unit, 'x')); };
    const struct {
        const char* name;
        // What is there before the room runs out.
        std::function<void(const TempDir&)> prepare;
        std::function<unsigned(const TempDir&, HWND)> run;
        // What the operation writes, as an earlier run left it.
        std::function<void(const TempDir&)> writeEarlier;
        // A reference, so the box it is bound to must outlive the table; both confirmations are
        // locals declared above it.
        const ScriptedBoxes::Box& question;
        // The folder the room question names.
        std::string folder;
    } kOperations[] = {
        {"split", [](const TempDir&) {}, split, earlierParts, splitQuestion, "out"},
        {"join", writeParts, join, earlierJoin, joinQuestion, "set/"},
        {"checked join", writeChecksummedParts, join, earlierJoin, joinQuestion, "set/"},
    };
    // The threshold is exact: 3 * unit free brings no room question, one byte less does. Going on
    // anyway takes two IDOK answers, the first for the room question and the second for the
    // operation's own confirmation.
    const struct {
        const char* label;
        std::uint64_t free;
        bool earlier;
        std::deque<int> answers;
        bool asked;
        bool written;
    } kCases[] = {
        {"as much room as needed", 3 * unit, false, {IDOK}, false, true},
        {"one byte short, declined", 3 * unit - 1, false, {IDCANCEL}, true, false},
        {"short, gone on anyway", unit, false, {IDOK, IDOK}, true, true},
        {"no room, but an earlier run's files to empty", 0, true, {IDOK}, false, true},
    };
    for (const auto& operation : kOperations) {
        for (const auto& c : kCases) {
            SCOPED_TRACE(std::string(operation.name) + ": " + c.label);
            TempDir dir;
            WriteFile(dir / "src", bytes);
            MakeFolder(dir / "out");
            MakeFolder(dir / "set");
            operation.prepare(dir);
            if (c.earlier)
                operation.writeEarlier(dir);
            RecordingWindow window;
            ScriptedBoxes boxes;
            boxes.answers = c.answers;
            // Set only after the files are prepared, so that the split which makes the checksummed
            // parts meets no room question. The limit changes what is reported and not what the
            // disk takes, so a run that goes on anyway still succeeds.
            const ScopedFreeSpace free(c.free);
            EXPECT_EQ(operation.run(dir, window.GetSafeHwnd()), c.written ? 0u : 1u);
            ASSERT_FALSE(boxes.shown.empty());
            if (c.asked)
                EXPECT_EQ(boxes.shown.front(), RoomQuestion(3 * unit, dir / operation.folder, c.free));
            else
                EXPECT_EQ(boxes.shown.front(), operation.question);
            // Declining must leave no trace: no second box, no message to the window and no output
            // file. Both possible outputs are looked for whatever the operation, and the declined
            // case has no earlier files that could be mistaken for new ones.
            if (!c.written) {
                EXPECT_EQ(boxes.shown.size(), 1u);
                EXPECT_TRUE(window.messages.empty());
                EXPECT_FALSE(Exists(PartPath(dir / "out/src", 1)));
                EXPECT_FALSE(Exists(dir / "set/src"));
            }
        }
    }
}

namespace {

// On a FAT file system in folder, a split into parts of 4 GiB and a join into
// a file of 4 GiB and one byte are refused before anything is written; a
// split into the largest file FAT holds goes on to the next question, which
// is answered.
void ExpectFatRefusals(const TempDir& dir, const std::string& folder, const std::string& fileSystem, int answer)
{
    // Sparse: nothing is read before the questions.
    constexpr std::uint64_t kFourGiB = std::uint64_t{1} << 32;
    WriteFile(dir / "big", "");
    // One byte over 4 GiB serves both refusals: the split's first part would be 4294967296 bytes
    // and the joined file 4294967297, each above the limit of 4294967295.
    std::filesystem::resize_file(FileSystemPath(dir / "big"), kFourGiB + 1);
    const auto refusal = [&](const char* length) {
        return ScriptedBoxes::Box{folder + " is on a " + fileSystem + " file system, which holds no file larger than "
                                      "4294967295 bytes: a file of " + length + " bytes cannot be written there. "
                                      "Nothing was written; choose another folder, or a smaller part size.",
                                  "Error", MB_ICONINFORMATION};
    };
    {
        SCOPED_TRACE("a split into parts of 4 GiB");
        ScriptedBoxes boxes;
        RecordingWindow window;
        EXPECT_EQ(SplitThreadProc({dir / "big", folder, kFourGiB, window.GetSafeHwnd()}), 1u);
        EXPECT_EQ(boxes.shown, (Boxes{refusal("4294967296")}));
    }
    {
        SCOPED_TRACE("a join into a file of 4 GiB and one byte");
        ScriptedBoxes boxes;
        RecordingWindow window;
        EXPECT_EQ(JoinThreadProc({{dir / "big"}, folder + PATH_SEPARATOR + "big", window.GetSafeHwnd()}), 1u);
        // The message starts with the folder, so the expected text can be cut at folder.size() and
        // the separator put in there.
        const ScriptedBoxes::Box joinRefusal = refusal("4294967297");
        ASSERT_EQ(boxes.shown.size(), 1u);
        // The join names the folder as the destination's path has it, with its separator.
        EXPECT_EQ(boxes.shown.front().text, joinRefusal.text.substr(0, folder.size()) + PATH_SEPARATOR
                                                + joinRefusal.text.substr(folder.size()));
    }
    {
        SCOPED_TRACE("the largest file FAT holds");
        ScriptedBoxes boxes;
        boxes.answers = {answer};
        RecordingWindow window;
        SplitJobInputs inputs{dir / "big", folder, FindSizePreset("fat32")->bytes, window.GetSafeHwnd()};
        inputs.bPresetSize = true;
        // A declined question returns 1 just as a refusal does, so only the caption tells them
        // apart. Which question comes next is left open, since it depends on the room in the
        // folder.
        EXPECT_EQ(SplitThreadProc(inputs), 1u);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_NE(boxes.shown.front().caption, "Error") << boxes.shown.front().text;
    }
    EXPECT_FALSE(Exists(PartPath(folder + PATH_SEPARATOR + "big", 1)));
}

} // namespace

TEST(RoomTest, AFatFileSystemRefusesAFileLargerThanItHolds)
{
    TempDir dir;
    MakeFolder(dir / "out");
    // Declared after dir, so the pretence ends before the temporary folder is removed.
    const struct PretendedFat {
        PretendedFat() { PretendFat(); }
        ~PretendedFat() { ResetFileCalls(); }
    } fat;
#ifdef _WIN32
    // The name in the refusal differs by platform, so the expected one is chosen here.
    ExpectFatRefusals(dir, dir / "out", "FAT32", IDCANCEL);
#else
    ExpectFatRefusals(dir, dir / "out", "FAT", IDCANCEL);
#endif
}

#ifndef _WIN32
namespace {

// A FAT32 image of 40 MiB beside folder, mounted on it; why not, where it cannot be.
std::unique_ptr<SmallFileSystem> MountFat32(const TempDir& dir, std::string& problem)
{
    // Failure is told through problem, not only through the pointer: a missing tool or a failed
    // image gives null, while a failed mount gives an object whose own problem is copied out.
    // Callers check the string.
    if (Shell("command -v mkfs.vfat >/dev/null") != 0) {
        problem = "mkfs.vfat is not installed (Debian's dosfstools)";
        return nullptr;
    }
    // The size is given in blocks of 1024 bytes, so 40960 makes 40 MiB. The quotes keep a path
    // with spaces in one piece.
    if (Shell("mkfs.vfat -F 32 -C '" + (dir / "fat32.img") + "' 40960 >/dev/null") != 0) {
        problem = "mkfs.vfat could not make an image";
        return nullptr;
    }
    auto mounted = std::make_unique<SmallFileSystem>("mount -o loop '" + (dir / "fat32.img") + "'", dir / "stick");
    problem = mounted->problem;
    return mounted;
}

} // namespace

TEST(RoomTest, ASmallFileSystemIsFoundShortBeforeAByteIsWritten)
{
    TempDir dir;
    const SmallFileSystem small("mount -t tmpfs -o size=64k tmpfs", dir / "small");
    if (!small.problem.empty())
        GTEST_SKIP() << small.problem;
    // 256 KiB is four times what the file system holds and makes four parts of 65536 bytes, hence
    // 262144 in the question and four in the confirmation.
    WriteFile(dir / "src", RandomBytes(256 * 1024));
    const std::string prefix = "Writing needs 262144 bytes in ";
    for (const int answer : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(answer);
        ScriptedBoxes boxes;
        boxes.answers = {answer};
        RecordingWindow window;
        // Both answers end in 1: IDCANCEL because the split is declined, IDOK because the disk
        // fills while it writes.
        EXPECT_EQ(SplitThreadProc({dir / "src", dir / "small", 65536, window.GetSafeHwnd()}), 1u);
        ASSERT_FALSE(boxes.shown.empty());
        // Compared only up to the folder, because the free bytes a real file system reports are
        // not known beforehand.
        EXPECT_EQ(boxes.shown.front().text.substr(0, prefix.size() + (dir / "small").size()), prefix + (dir / "small"));
        EXPECT_EQ(boxes.shown.front().flags, MB_OKCANCEL);
        if (answer == IDCANCEL) {
            EXPECT_EQ(boxes.shown.size(), 1u);
            EXPECT_TRUE(std::filesystem::is_empty(FileSystemPath(dir / "small")));
        } else {
            // Gone on anyway: the disk fills as it would have without the question.
            ASSERT_EQ(boxes.shown.size(), 3u);
            EXPECT_EQ(boxes.shown[1], SplitConfirmation(4));
            EXPECT_NE(boxes.shown[2].text.find(Reason(kDiskFull)), std::string::npos) << boxes.shown[2].text;
        }
    }
    // The IDOK run comes last and leaves parts behind; they are removed so that the join starts on
    // an empty file system.
    for (const auto& entry : std::filesystem::directory_iterator(FileSystemPath(dir / "small")))
        std::filesystem::remove(entry.path());
    ScriptedBoxes boxes;
    boxes.answers = {IDCANCEL};
    RecordingWindow window;
    EXPECT_EQ(JoinThreadProc({{dir / "src"}, dir / "small/joined", window.GetSafeHwnd()}), 1u);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown.front().text.substr(0, prefix.size()), prefix);
    EXPECT_FALSE(Exists(dir / "small/joined"));
}

TEST(RoomTest, AFat32StickRefusesAFileOf4GiBAndTakesTheLargestItHolds)
{
    TempDir dir;
    std::string problem;
    // Declared after dir, so it is destroyed before the folder that holds its image and mount
    // point.
    const std::unique_ptr<SmallFileSystem> stick = MountFat32(dir, problem);
    if (!problem.empty())
        GTEST_SKIP() << problem;
    ExpectFatRefusals(dir, dir / "stick", "FAT", IDCANCEL);
}
#endif
