/*
 * Runs the whole join job by calling JoinThreadProc on the test's own thread, with scripted boxes
 * giving the answers. The job checks the sources and the destination, asks for confirmation with
 * the number of files and their total size, creates the destination, copies and reports. It
 * returns 0 on success and 1 when it fails, is declined or is cancelled. Until the question is
 * accepted an existing destination must stay as it is; after that, a join that stops keeps what it
 * has copied. The last test covers NaturalLess, the order in which parts are sorted for joining.
 */
#include "core/Protocol.h"
#include "join/JoinJob.h"
#include "join/NaturalOrder.h"
#include "split/SplitJob.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace testing_support;

namespace {

using Boxes = std::vector<ScriptedBoxes::Box>;

// Failures carry the same information icon as the success box, so the title and the text are what
// tell them apart.
ScriptedBoxes::Box Error(const std::string& text)
{
    return {text, "Error", MB_ICONINFORMATION};
}

const ScriptedBoxes::Box kSucceeded{"Succeed in joining the files!", "Prompt", MB_ICONINFORMATION};

} // namespace

TEST(JoinJobTest, JoinsAfterConfirmationAndReplacesAnExistingDestination)
{
    TempDir dir;
    WriteFile(dir / "a", "hello ");
    WriteFile(dir / "b", "world");
    // Longer than the 17 joined bytes, so that old content left behind the new would be seen.
    WriteFile(dir / "out", std::string(1000, 'x'));
    ScriptedBoxes boxes;
    RecordingWindow window;
    // The source a is listed twice and counts twice: 6 + 5 + 6 = 17 bytes.
    EXPECT_EQ(JoinThreadProc({{dir / "a", dir / "b", dir / "a"}, dir / "out", window.GetSafeHwnd()}), 0u);
    EXPECT_EQ(boxes.shown, (Boxes{JoinConfirmation(3, 17), kSucceeded}));
    EXPECT_EQ(ReadFile(dir / "out"), "hello worldhello ");
}

TEST(JoinJobTest, EndsBeforeWritingWhenTheCheckFailsOrTheAnswerIsNo)
{
    TempDir dir;
    WriteFile(dir / "a", "aaa");
    WriteFile(dir / "out", "kept");
    std::filesystem::create_directory(dir / "folder");
    // The first two cases fail the check, so the question is not asked and the window hears
    // nothing. In the third the question names 1 file of 3 bytes, and declining it posts "end"
    // without a "start".
    const struct {
        const char* label;
        std::vector<std::string> sources;
        int answer;
        Boxes boxes;
        std::vector<std::string> protocol;
    } kCases[] = {
        {"first source missing", {dir / "missing", dir / "a"}, IDOK, {Error("Fail to open file " + (dir / "missing") + "!\n" + Reason(kNoSuchFile))}, {}},
        {"a folder among the sources", {dir / "a", dir / "folder"}, IDOK, {Error("Fail to open file " + (dir / "folder") + "!\n" + FolderRefusal())}, {}},
        {"confirmation declined", {dir / "a"}, IDCANCEL, {JoinConfirmation(1, 3)}, {"end"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        ScriptedBoxes boxes;
        boxes.answers = {c.answer};
        RecordingWindow window;
        EXPECT_EQ(JoinThreadProc({c.sources, dir / "out", window.GetSafeHwnd()}), 1u);
        EXPECT_EQ(boxes.shown, c.boxes);
        EXPECT_EQ(window.Protocol(), c.protocol);
        // The destination exists in all cases and must keep its content, since none of them gets
        // as far as opening it.
        EXPECT_EQ(ReadFile(dir / "out"), "kept");
    }
}

TEST(JoinJobTest, ADestinationThatIsASourceIsRefusedHoweverItIsWritten)
{
    TempDir dir;
    WriteFile(dir / "a", "source a");
    WriteFile(dir / "b", "source b");
    std::filesystem::create_hard_link(dir / "b", dir / "hard");
#ifndef _WIN32
    // Wine, where the Windows build is tested, makes no symbolic links.
    std::filesystem::create_symlink(dir / "a", dir / "soft");
#endif
    // Comparing the paths as text would catch only the first case. The second names b by a longer
    // path, and a link is another name for the same file. Creating such a destination would
    // destroy a source before it was read.
    const struct {
        const char* label;
        std::string destination;
    } kCases[] = {
        {"same path", dir / "a"},
        {"another spelling", dir.path().string() + "/./b"},
        {"a hard link", dir / "hard"},
#ifndef _WIN32
        {"a symbolic link", dir / "soft"},
#endif
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        ScriptedBoxes boxes;
        RecordingWindow window;
        EXPECT_EQ(JoinThreadProc({{dir / "a", dir / "b"}, c.destination, window.GetSafeHwnd()}), 1u);
        EXPECT_EQ(boxes.shown, Boxes{Error("The destination file is one of the source files!")});
        // The refusal comes before the question and, unlike a declined question, posts no "end".
        EXPECT_TRUE(window.messages.empty());
        EXPECT_EQ(ReadFile(dir / "a"), "source a");
        EXPECT_EQ(ReadFile(dir / "b"), "source b");
    }
}

TEST(JoinJobTest, ASourceGoneAfterTheConfirmationKeepsTheOnesBeforeIt)
{
    TempDir dir;
    WriteFile(dir / "a", "first");
    WriteFile(dir / "b", "second");
    ScriptedBoxes boxes;
    // Removes b while the question is open, after the sizes were measured and before the copying
    // starts. The flags single out the question, so the error box does not run the removal again.
    boxes.onShow = [&](const ScriptedBoxes::Box& box) {
        if (box.flags == MB_OKCANCEL)
            std::filesystem::remove(dir / "b");
    };
    // Made before, so that it does not take the number b leaves free.
    WriteFile(dir / "out", "");
    RecordingWindow window;
    EXPECT_EQ(JoinThreadProc({{dir / "a", dir / "b"}, dir / "out", window.GetSafeHwnd()}), 1u);
    // The question still counts b: 5 + 6 = 11 bytes. The error then names b as the file that could
    // not be opened.
    EXPECT_EQ(boxes.shown, (Boxes{JoinConfirmation(2, 11), Error(FileFailure("Fail to open the source file!", dir / "b", Reason(kNoSuchFile)))}));
    EXPECT_EQ(ReadFile(dir / "out"), "first");
}

TEST(JoinJobTest, ADestinationThatCannotBeCreatedIsReported)
{
    TempDir dir;
    WriteFile(dir / "a", "x");
    ScriptedBoxes boxes;
    RecordingWindow window;
    EXPECT_EQ(JoinThreadProc({{dir / "a"}, dir / "no-such-folder/out", window.GetSafeHwnd()}), 1u);
    // The destination is created only after the question, so a folder that does not exist is
    // reported as the second box.
    EXPECT_EQ(boxes.shown, (Boxes{JoinConfirmation(1, 1), Error(FileFailure("Fail to open the destination file!", dir / "no-such-folder/out", Reason(kNoSuchFolder)))}));
    EXPECT_TRUE(window.messages.empty());
}

TEST(JoinJobTest, ACancelShowsNothingAndKeepsTheCopiedPart)
{
    TempDir dir;
    // Four blocks leave plenty to copy when the cancel arrives with the first progress message.
    const std::string bytes = RandomBytes(4 * TRANSFER_BLOCK_SIZE);
    WriteFile(dir / "a", bytes);
    ScriptedBoxes boxes;
    RecordingWindow window;
    window.CancelOnProgress();
    EXPECT_EQ(JoinThreadProc({{dir / "a"}, dir / "out", window.GetSafeHwnd()}), 1u);
    // The question is the only box, as a cancel is not reported as an error, although the job
    // returns 1.
    EXPECT_EQ(boxes.shown, (Boxes{JoinConfirmation(1, bytes.size())}));
    EXPECT_EQ(ReadFile(dir / "out"), bytes.substr(0, TRANSFER_BLOCK_SIZE));
}

#ifndef _WIN32
TEST(JoinJobTest, PartsFromSplitAndFromThisProgramJoinBackExactly)
{
    TempDir dir;
    const std::string bytes = RandomBytes(2 * TRANSFER_BLOCK_SIZE + 12345);
    WriteFile(dir / "orig", bytes);
    std::filesystem::create_directory(dir / "ours");
    // The split command names its parts with letters here, theirs.aaa, theirs.aab and so on, so
    // this set has no numbers to sort by.
    ASSERT_EQ(Shell("cd '" + dir.path().string() + "' && split -b 100000 -a 3 orig theirs."), 0);
    ScriptedBoxes boxes;
    RecordingWindow window;
    ASSERT_EQ(SplitThreadProc({dir / "orig", dir / "ours", 250000, window.GetSafeHwnd()}), 0u);

    // The point at the end of each prefix keeps out orig itself and the joined files. The search
    // goes into subfolders because the second set lies in ours.
    for (const auto& [prefix, output] : {std::pair{dir / "theirs.", dir / "joined-theirs"},
                                         std::pair{dir / "ours/orig.", dir / "joined-ours"}}) {
        SCOPED_TRACE(prefix);
        std::vector<std::string> parts;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
            if (entry.path().string().starts_with(prefix))
                parts.push_back(entry.path().string());
        // Directory entries come in no particular order, and JoinThreadProc is given the parts in
        // the order they are to be joined.
        std::sort(parts.begin(), parts.end(), NaturalLess);
        // With a single part the order would not matter and the test would show little.
        ASSERT_GT(parts.size(), 1u);
        EXPECT_EQ(JoinThreadProc({parts, output, window.GetSafeHwnd()}), 0u);
        EXPECT_EQ(ReadFile(output), bytes);
    }
}
#endif

TEST(NaturalOrderTest, NumbersCompareByValue)
{
    // Runs of digits compare as numbers, so a9 comes before a10, and 2 before 0002x before 0010.
    // The 2 and the 0002 are equal in value, and the x then puts the longer name second.
    std::vector<std::string> names{"movie.avi.0010", "movie.avi.2", "b", "movie.avi.0002x", "a10", "a9", "A1"};
    std::sort(names.begin(), names.end(), NaturalLess);
    EXPECT_EQ(names, (std::vector<std::string>{"A1", "a9", "a10", "b", "movie.avi.2", "movie.avi.0002x",
                                               "movie.avi.0010"}));
    EXPECT_FALSE(NaturalLess("x", "x"));
    // x01 and x1 have the same value, yet exactly one must come first, so that a sorted list does
    // not depend on the order it started in. The test leaves open which one.
    EXPECT_TRUE(NaturalLess("x01", "x1") != NaturalLess("x1", "x01"));
}
