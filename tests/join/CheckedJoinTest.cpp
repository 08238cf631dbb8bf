/*
 * Splits and joins files in scratch folders and compares the exit code, the boxes shown and the
 * bytes written with what the checksum file beside the parts calls for. Many joins start from
 * SplitChecked, which leaves parts and their list in a folder; a case then changes a part, the
 * list or the list's age before JoinThreadProc runs. ScriptedBoxes and RecordingWindow must exist
 * before a job starts, because they answer its questions and take its messages. Other tests stop
 * jobs half-way, refuse threads, look up a set from one of its parts, and time the start of a
 * large join.
 */
#include "core/ChecksumList.h"
#include "core/PartNames.h"
#include "core/Protocol.h"
#include "join/JoinJob.h"
#include "join/PartSiblings.h"
#include "split/SplitJob.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <optional>
#include <string_view>

using namespace testing_support;

namespace {

using Boxes = std::vector<ScriptedBoxes::Box>;

// Boxes are compared whole, so the caption and the flags count as well as the text. An error
// carries the information icon here, and a change of icon would fail the tests that expect this
// box.
ScriptedBoxes::Box Error(const std::string& text)
{
    return {text, "Error", MB_ICONINFORMATION};
}

// sha256sum's lines for "0123456789" split into parts of three bytes.
const std::string kTenInThrees =
    "bf6aaaab7c143ca12ae448c69fb72bb4cf1b29154b9086a927a0a91ae334cdf7  ten.0001\n"
    "da70dfa4d9f95ac979f921e8e623358236313f334afcd06cddf8a5621cf6a1e9  ten.0002\n"
    "cebe3d9d614ba5c19f633566104315854a11353a333bf96f16b5afa0e90abdc4  ten.0003\n"
    "19581e27de7ced00ff1ce50b2047e7a567c76b1cbaebabe5ef03f7c3017bb5b7  ten.0004\n"
    "84d89877f0d4041efb6bf91a16f0248f2fd573e6af05c19f96bedb9f882f7882  ten\n";

// The number is put after three fixed zeros, so count may go up to 9. The paths are given whether
// or not the files exist, which the case with a removed part depends on.
std::vector<std::string> Parts(const TempDir& dir, const std::string& base, int count)
{
    std::vector<std::string> parts;
    for (int k = 1; k <= count; ++k)
        parts.push_back(dir / (base + ".000" + std::to_string(k)));
    return parts;
}

// Gives lower-case digits, as sha256sum writes them. A digest that cannot be computed is reported
// as a failure of the running test, which then goes on.
std::string Sha256(std::string_view bytes)
{
    CDigest digest(DigestAlgorithm::SHA256);
    unsigned char value[CDigest::kMaxDigestSize];
    EXPECT_TRUE(digest.Update(bytes.data(), bytes.size()) && digest.Final(value));
    return HexDigits(value, digest.Size(), false);
}

// sha256sum's lines for data in parts of size bytes named base.0001 on, then its own.
std::string ListOf(const std::string& data, std::size_t size, const std::string& base)
{
    // Ten bytes in parts of three start at 0, 3, 6 and 9, and substr cuts the last part to one
    // byte. Part k is therefore on line k and the whole file on the line after the last part,
    // which the line numbers in the expected boxes rely on.
    std::string list;
    for (std::size_t at = 0, k = 1; at < data.size(); at += size, ++k)
        list += Sha256(std::string_view(data).substr(at, size)) + "  " + PartPath(base, static_cast<std::uint32_t>(k))
            + "\n";
    return list + Sha256(data) + "  " + base + "\n";
}

// The lines of a list, from 1, as the list gives them.
std::string Lines(const std::string& list, std::initializer_list<int> numbers)
{
    // Each line keeps its line break, so that the chosen ones can be put together as they are. The
    // list must end with a line break, since each step goes to the byte after the one found.
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < list.size();) {
        const std::size_t end = list.find('\n', at);
        lines.push_back(list.substr(at, end + 1 - at));
        at = end + 1;
    }
    std::string text;
    // The lines come in the order asked for, and a number may be given twice: {1, 1} gives part
    // 1's line two times. A number beyond the list throws.
    for (const int k : numbers)
        text += lines.at(k - 1);
    return text;
}

// Sets the file's time of change an hour back.
void MakeOlder(const std::string& path)
{
    // Counted from the file's present time and not from now. An hour is far more than the grain of
    // a file system's clock, so the file is clearly older than others written in the same test.
    const std::filesystem::path file = FileSystemPath(path);
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) - std::chrono::hours(1));
}

// Splits data into count parts of size bytes, with the checksum file, in dir.
void SplitChecked(const TempDir& dir, const std::string& data, std::uint64_t size, int count)
{
    // The source stays outside the parts folder. A join of parts/src.0001 and on therefore finds
    // the list's whole-file name, src, free in that folder.
    WriteFile(dir / "src", data);
    MakeFolder(dir / "parts");
    ScriptedBoxes boxes;
    RecordingWindow window;
    // The last argument asks for the checksum file. A failed ASSERT here leaves this helper and
    // not the test that called it, so the test goes on and may report further failures.
    ASSERT_EQ(SplitThreadProc({dir / "src", dir / "parts", size, window.GetSafeHwnd(), true}), 0u);
    ASSERT_EQ(boxes.shown, (Boxes{SplitConfirmation(count), {"Succeed in splitting the file!", "Prompt", MB_ICONINFORMATION}}));
}

} // namespace

// The source lies in the same folder as its parts, so that sha256sum finds all five names of the
// list there: four parts of 3, 3, 3 and 1 bytes, and the whole file.
TEST(SplitChecksumsTest, ALinePerPartThenTheWholeFileInSha256sumsForm)
{
    TempDir dir;
    WriteFile(dir / "ten", "0123456789");
    ScriptedBoxes boxes;
    RecordingWindow window;
    EXPECT_EQ(SplitThreadProc({dir / "ten", dir.path().string(), 3, window.GetSafeHwnd(), true}), 0u);
    EXPECT_EQ(ReadFile(dir / "ten.sha256"), kTenInThrees);
    // Written under another name, and given its own once it was whole.
    EXPECT_FALSE(Exists(dir / "ten.sha256.partial"));
#ifndef _WIN32
    // The system's own tool checks the parts where they are, and the file they join into.
    EXPECT_EQ(Shell("cd '" + dir.path().string() + "' && sha256sum --quiet -c ten.sha256"), 0);
    // One byte more changes the whole file and none of the parts. The tool must now fail, which
    // shows that the list's last line does cover the whole file.
    WriteFile(dir / "ten", "0123456789!");
    EXPECT_NE(Shell("cd '" + dir.path().string() + "' && sha256sum --status -c ten.sha256"), 0);
#endif
}

// A split that is not asked for a list neither writes one nor touches a file that already has the
// list's name, even though that file now describes other parts.
TEST(SplitChecksumsTest, WithoutTheBoxNoListAndAnOldOneIsLeftAlone)
{
    TempDir dir;
    WriteFile(dir / "ten", "0123456789");
    WriteFile(dir / "ten.sha256", "older");
    ScriptedBoxes boxes;
    RecordingWindow window;
    EXPECT_EQ(SplitThreadProc({dir / "ten", dir.path().string(), 3, window.GetSafeHwnd()}), 0u);
    EXPECT_EQ(ReadFile(dir / "ten.sha256"), "older");
}

TEST(SplitChecksumsTest, AStoppedSplitLeavesNoListAJoinWouldTake)
{
    // Three parts of two blocks each.
    const std::string data = RandomBytes(6 * TRANSFER_BLOCK_SIZE);
    // The data is six blocks, so progress goes by steps of about 17 percent. The first step above
    // 10 comes after block 1, in part 1; above 40 it is 50, after block 3, in part 2; above 70 it
    // is about 83, after block 5, in part 3. That leaves 0, 1 and 2 parts finished.
    const struct {
        const char* label;
        // The percentage after which the cancel comes.
        LPARAM cancelAbove;
        bool earlierList;
        // The lines left in src.sha256.partial: the parts finished.
        int lines;
    } kCases[] = {
        {"in part 1", 10, false, 0},
        {"in part 2", 40, false, 1},
        {"in part 3, beside a list an earlier split left", 70, true, 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        WriteFile(dir / "src", data);
        if (c.earlierList)
            WriteFile(dir / "src.sha256", "a list from an earlier split\n");
        {
            // These boxes belong to the split alone and are gone at the end of the block, before
            // the join below sets up its own.
            ScriptedBoxes boxes;
            RecordingWindow window;
            window.CancelOnProgress(c.cancelAbove);
            EXPECT_EQ(
                SplitThreadProc({dir / "src", dir.path().string(), 2 * TRANSFER_BLOCK_SIZE, window.GetSafeHwnd(), true}),
                1u);
            // A cancelled split shows nothing after its confirmation; the exit code is what tells
            // that it did not finish.
            EXPECT_EQ(boxes.shown, (Boxes{SplitConfirmation(3)}));
        }
        // The earlier list is emptied before the first part is written: it is of none of these parts.
        EXPECT_EQ(Exists(dir / "src.sha256"), c.earlierList);
        if (c.earlierList) {
            EXPECT_EQ(ReadFile(dir / "src.sha256"), "");
        }
        // The lines of the parts finished stay, under a name no join takes.
        const std::string partial = ReadFile(dir / "src.sha256.partial");
        // The number of lines is checked apart from their text, because the comparison that
        // follows takes a prefix as long as the file: an empty file would pass it in every case.
        EXPECT_EQ(std::count(partial.begin(), partial.end(), '\n'), c.lines);
        // The full list has four lines, three parts and the whole file. The file left behind must
        // be its beginning, byte for byte, with no line cut short.
        EXPECT_EQ(partial, Lines(ListOf(data, 2 * TRANSFER_BLOCK_SIZE, "src"), {1, 2, 3, 4}).substr(0, partial.size()));
#ifndef _WIN32
        // Skipped when no part was finished, because sha256sum fails on a file without any
        // checksum line.
        if (c.lines > 0) {
            EXPECT_EQ(Shell("cd '" + dir.path().string() + "' && sha256sum --quiet -c src.sha256.partial"), 0);
        }
#endif
        // A join of what is there says that nothing of it was checked.
        std::vector<std::string> parts;
        // Counts up from part 1 to the first number that is not there, so the join is given what
        // the stopped split left, however many parts that is.
        for (std::uint32_t k = 1; Exists(PartPath(dir / "src", k)); ++k)
            parts.push_back(PartPath(dir / "src", k));
        ScriptedBoxes boxes;
        RecordingWindow window;
        EXPECT_EQ(JoinThreadProc({parts, dir / "out", window.GetSafeHwnd()}), 0u);
        // An ASSERT, because the next line reads the second box. The first is the join's
        // confirmation and the second its result. An emptied list is found and said to check
        // nothing; with just the .partial file there, the join speaks as if there were no list.
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[1].text, c.earlierList ? "The files were joined, without a check: the checksum file "
                                                           + (dir / "src.sha256")
                                                           + " has no line for these parts or for the whole file."
                                                     : "Succeed in joining the files!");
    }
}

TEST(SplitChecksumsTest, PartsOfManyBlocksSumAlikeOnThreadsOrWithout)
{
    // Parts of a few blocks and a bit: the sums' blocks are handed round many times.
    const std::uint64_t partSize = 2 * TRANSFER_BLOCK_SIZE + 1000;
    // Three full parts take six blocks and 3000 bytes, and the fourth holds what is left, a little
    // less than one block. Part ends thus fall inside blocks, and both sums must be cut at the
    // right byte.
    const std::string data = RandomBytes(7 * TRANSFER_BLOCK_SIZE + 5);
    // Computed here in one piece for each part, so that the list has the same expected text
    // however the job shares out its work.
    const std::string expected = ListOf(data, partSize, "src");

    // A thread that cannot be started must change neither the sums nor the outcome. Refusing the
    // first start or the second leaves the job to manage with fewer threads.
    const struct {
        const char* label;
        // The thread start refused, from 1; 0: none.
        int refusedThread;
    } kCases[] = {
        {"each sum on a thread of its own", 0},
        {"no thread for the sums", 1},
        {"a thread for one sum only", 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        // Optional, so that the first case has no fault at all and the others can make it again
        // before the join: emplace ends the old fault before it sets the new one. EAGAIN is the
        // error the system gives when it has no room for another thread.
        std::optional<ScopedFileFault> refusal;
        if (c.refusedThread != 0)
            refusal.emplace(ResourceCall::Thread, c.refusedThread, EAGAIN);
        SplitChecked(dir, data, partSize, 4);
        // The refused start was asked for.
        EXPECT_GE(FileCallCount(ResourceCall::Thread), c.refusedThread);
        EXPECT_EQ(ReadFile(dir / "parts/src.sha256"), expected);
        // The join sums as the split did, and agrees.
        if (c.refusedThread != 0)
            refusal.emplace(ResourceCall::Thread, c.refusedThread, EAGAIN);
        ScriptedBoxes boxes;
        RecordingWindow window;
        // The list is found beside the parts, so this join checks what the split wrote. A sum that
        // came out differently would end it with 1.
        EXPECT_EQ(JoinThreadProc({Parts(dir, "parts/src", 4), dir / "out", window.GetSafeHwnd()}), 0u);
        EXPECT_EQ(ReadFile(dir / "out"), data);
    }
}

// What the boxes of a checked join of parts/src.0001 to .0005 say, given the folder.
namespace said {

std::string List(const TempDir& dir)
{
    return dir / "parts/src.sha256";
}

// The path of a part in the folder SplitChecked fills, in the form in which the boxes show it.
std::string Part(const TempDir& dir, int k)
{
    return PartPath(dir / "parts/src", k);
}

// Statements take the default flags. The two questions below pass MB_OKCANCEL instead, and the
// test's scripted answers are for those.
ScriptedBoxes::Box Prompt(const std::string& text, unsigned flags = MB_ICONINFORMATION)
{
    return {text, "Prompt", flags};
}

ScriptedBoxes::Box Matches(const TempDir& dir)
{
    return Prompt("The files were joined, and the result matches the checksum file " + List(dir) + ".");
}

// The given words go between the colon and the full stop, so they carry both the count of parts
// checked and what has no line. The box then says that the rest is unknown, because an incomplete
// list proves neither the other bytes nor the number of parts.
ScriptedBoxes::Box InPart(const TempDir& dir, const std::string& what)
{
    return Prompt("The files were joined, but checked only in part against the checksum file " + List(dir) + ": " + what
                  + ". What was checked matches; the rest is not known to be right, nor that no part is missing.");
}

// For a list that was found and read but names nothing in this join. The join still succeeds, and
// the box keeps that apart from a result that was checked.
ScriptedBoxes::Box Unchecked(const TempDir& dir)
{
    return Prompt("The files were joined, without a check: the checksum file " + List(dir)
                  + " has no line for these parts or for the whole file.");
}

// Uses k as both the part's number and the line's, which holds for a list as the split writes it.
// A case that reorders the lines would need a text of its own.
ScriptedBoxes::Box Damaged(const TempDir& dir, int k)
{
    return Error(Part(dir, k) + " does NOT match line " + std::to_string(k) + " of " + List(dir)
                 + ": this part is damaged. Fetch that part again, then join once more.");
}

// Asked when part 1 does not match and the list is older than every part. Age alone raises no
// question: an older list that matches ends in the same box as a newer one.
ScriptedBoxes::Box Older(const TempDir& dir)
{
    return Prompt("The checksum file " + List(dir)
                      + " does not belong to these parts: it is older than every one of them, and " + Part(dir, 1)
                      + " does NOT match its line 1. Join the parts without a check? (Where the parts were copied after "
                        "the list, that part may be damaged instead: fetch it again.)",
                  MB_OKCANCEL);
}

// Asked when the list is not older than the parts, so that its age says nothing and the sums of
// all the parts have to. The number 5 is fixed in the text, so this box suits sets of five.
ScriptedBoxes::Box NoPartMatches(const TempDir& dir)
{
    return Prompt("The checksum file " + List(dir)
                      + " does not belong to these parts: not one of the 5 parts it names matches its line. Join the "
                        "parts without a check?",
                  MB_OKCANCEL);
}

// Follows an OK to either question. It is not the box for a list without useful lines: here the
// person chose to go on without the list.
const ScriptedBoxes::Box kJoinedUnchecked{"The files were joined, without a check.", "Prompt", MB_ICONINFORMATION};

} // namespace said

// Every case starts from the same five parts with a good list, damages something, joins, and
// compares the code, the boxes and how much was written. The cases run from a single changed byte
// through lists that are wrong or short to lists of other bytes.
TEST(CheckedJoinTest, EachPartAndTheWholeFileAgainstTheList)
{
    const std::string data = RandomBytes(5 * 1000);
    // The same name split from other bytes: a list of them is no list of these parts.
    const std::string other = RandomBytes(5 * 1000, 2);
    // The helpers take the folder as an argument because the cases are set up before any folder
    // exists; the loop makes a new one for each case.
    const auto list = [](const TempDir& dir) { return ReadFile(said::List(dir)); };
    const auto writeList = [](const TempDir& dir, const std::string& text) { WriteFile(said::List(dir), text); };
    // Changes one bit and leaves the size as it was, so that nothing but the sum can show the
    // damage. Writing the part again also makes it newer than the list.
    const auto flip = [](const TempDir& dir, int k, std::size_t at) {
        std::string part = ReadFile(said::Part(dir, k));
        part[at] ^= 1;
        WriteFile(said::Part(dir, k), part);
    };
    // Puts the confirmation for five parts of 5000 bytes in front. Cases with another total, and
    // those refused before the question is asked, give their boxes in full.
    const auto confirmed = [](std::vector<ScriptedBoxes::Box> boxes) {
        boxes.insert(boxes.begin(), JoinConfirmation(5, 5000));
        return boxes;
    };
    // A code of 0 goes with a joined file that was checked, checked in part, or accepted
    // unchecked; 1 goes with damage, a refused list or a declined question. The number of parts
    // written shows how far copying had gone when the join ended, since a part's check ends during
    // the copy of the next one.
    const struct {
        const char* label;
        // Done to the parts and the list before the join.
        std::function<void(const TempDir&)> damage;
        // What the boxes say, given the folder.
        std::function<Boxes(const TempDir&)> boxes;
        unsigned code;
        // The parts, as they are when joined, that the joined file holds; none when it is not made.
        std::optional<int> written;
        // The answers to the questions after the confirmation.
        std::deque<int> answers = {};
    } kCases[] = {
        {"whole", [](const TempDir&) {}, [&](const TempDir& dir) { return confirmed({said::Matches(dir)}); }, 0, 5},
        // Each part's check ends as the next part is copied: the join ends after it.
        {"a byte changed in part 3 of 5", [&](const TempDir& dir) { flip(dir, 3, 500); },
         [&](const TempDir& dir) { return confirmed({said::Damaged(dir, 3)}); }, 1, 4},
        {"part 2 a byte short",
         [](const TempDir& dir) { WriteFile(said::Part(dir, 2), ReadFile(said::Part(dir, 2)).substr(1)); },
         [](const TempDir& dir) { return Boxes{JoinConfirmation(5, 4999), said::Damaged(dir, 2)}; }, 1, 3},
        // No part before it matched: part 2, which does, shows that the list is of these parts.
        {"a byte changed in part 1 of 5", [&](const TempDir& dir) { flip(dir, 1, 0); },
         [&](const TempDir& dir) { return confirmed({said::Damaged(dir, 1)}); }, 1, 3},
        {"part 4 missing", [](const TempDir& dir) { std::filesystem::remove(said::Part(dir, 4)); },
         [](const TempDir& dir) {
             // This is the first and only box: the missing part is noticed from the list before
             // the confirmation, so no joined file is made.
             return Boxes{Error(said::Part(dir, 4) + " is missing: line 4 of " + said::List(dir)
                                + " names it. Fetch that part, then join once more.")};
         },
         1, std::nullopt},
        {"every part matches its line, the joined file not the whole file's",
         [&](const TempDir& dir) {
             // The search starts at the last byte but one, to pass over the final line break, and
             // finds the one before the last line. The byte after it is the first digit of the
             // whole file's sum. Turning 0 into 1 and any other digit into 0 keeps the line well
             // formed but wrong.
             std::string text = list(dir);
             char& digit = text[text.rfind('\n', text.size() - 2) + 1];
             digit = digit == '0' ? '1' : '0';
             writeList(dir, text);
         },
         [&](const TempDir& dir) {
             return confirmed({Error("The checksum file " + said::List(dir)
                                     + " disagrees with itself: every part matches its line, but the joined file "
                                     + (dir / "out")
                                     + " does NOT match line 6, the whole file's. The parts are not at fault: the "
                                       "list's line for the whole file is wrong.")});
         },
         1, 5},
        {"a line that does not parse", [&](const TempDir& dir) { writeList(dir, list(dir) + "junk\n"); },
         [](const TempDir& dir) {
             return Boxes{Error("Line 7 of " + said::List(dir)
                                + " is not a checksum line of this set, or names a file the join may not write (only a "
                                  "name in the parts' own folder). Correct that line, or move the checksum file away, "
                                  "then join again.")};
         },
         1, std::nullopt},
        {"part 2 named again with other digits",
         [&](const TempDir& dir) { writeList(dir, list(dir) + std::string(64, '0') + "  ./src.0002\n"); },
         [](const TempDir& dir) {
             return Boxes{Error("Line 7 of " + said::List(dir)
                                + " is not a checksum line of this set, or names a file the join may not write (only a "
                                  "name in the parts' own folder). Correct that line, or move the checksum file away, "
                                  "then join again.")};
         },
         1, std::nullopt},
        // Lists that cover less than the join: what they check is said, and only that.
        {"an empty list, part 2 damaged",
         [&](const TempDir& dir) {
             // An empty list has nothing to check part 2 against. The damage goes into the joined
             // file and the code is 0, but the box says that nothing was checked.
             writeList(dir, "");
             flip(dir, 2, 7);
         },
         [&](const TempDir& dir) { return confirmed({said::Unchecked(dir)}); }, 0, 5},
        {"a list of other files' lines",
         [&](const TempDir& dir) {
             // The lines are well formed but name no file of this set: another name, the same base
             // with another ending, and a part's name in another folder. They must be passed over
             // and not taken for errors, nor counted as checks.
             writeList(dir, std::string(64, 'a') + "  other.bin\n" + std::string(64, 'b') + "  src.bak\n"
                                + std::string(64, 'c') + "  other/src.0001\n");
         },
         [&](const TempDir& dir) { return confirmed({said::Unchecked(dir)}); }, 0, 5},
        {"only part 1's line", [&](const TempDir& dir) { writeList(dir, Lines(list(dir), {1})); },
         [&](const TempDir& dir) {
             return confirmed({said::InPart(dir, "1 of 5 parts checked; parts 2-5 and the whole file have no line")});
         },
         0, 5},
        {"part 1's line twice, no whole-file line", [&](const TempDir& dir) { writeList(dir, Lines(list(dir), {1, 1})); },
         [&](const TempDir& dir) {
             // The repeated line counts once: one part checked, not two.
             return confirmed({said::InPart(dir, "1 of 5 parts checked; parts 2-5 and the whole file have no line")});
         },
         0, 5},
        {"parts 1 to 3", [&](const TempDir& dir) { writeList(dir, Lines(list(dir), {1, 2, 3})); },
         [&](const TempDir& dir) {
             return confirmed({said::InPart(dir, "3 of 5 parts checked; parts 4-5 and the whole file have no line")});
         },
         0, 5},
        {"parts 1, 3 and 5", [&](const TempDir& dir) { writeList(dir, Lines(list(dir), {1, 3, 5})); },
         [&](const TempDir& dir) {
             // Parts without a line are listed by number, a run of them as a range: parts 2 and 4
             // stand apart, while the next case gives 1-3 and 5.
             return confirmed({said::InPart(dir, "3 of 5 parts checked; parts 2, 4 and the whole file have no line")});
         },
         0, 5},
        {"part 4 only", [&](const TempDir& dir) { writeList(dir, Lines(list(dir), {4})); },
         [&](const TempDir& dir) {
             return confirmed({said::InPart(dir, "1 of 5 parts checked; parts 1-3, 5 and the whole file have no line")});
         },
         0, 5},
        {"all but part 5", [&](const TempDir& dir) { writeList(dir, Lines(list(dir), {1, 2, 3, 4})); },
         [&](const TempDir& dir) {
             // One part without a line is named in the singular, with no range.
             return confirmed({said::InPart(dir, "4 of 5 parts checked; part 5 and the whole file have no line")});
         },
         0, 5},
        {"every part, no whole-file line", [&](const TempDir& dir) { writeList(dir, Lines(list(dir), {1, 2, 3, 4, 5})); },
         [&](const TempDir& dir) {
             // Five matching parts are still a check in part: without the whole file's line,
             // nothing tells whether a sixth part should follow.
             return confirmed({said::InPart(dir, "5 of 5 parts checked; the whole file has no line")});
         },
         0, 5},
        // The whole file's line checks every byte.
        {"no line for part 1, and the whole file's",
         [&](const TempDir& dir) { writeList(dir, Lines(list(dir), {2, 3, 4, 5, 6})); },
         [&](const TempDir& dir) { return confirmed({said::Matches(dir)}); }, 0, 5},
        {"names written ./src.0001, as find . writes them, part 3 damaged",
         [&](const TempDir& dir) {
             // Puts ./ between the two spaces and the name. The step of four goes past the spaces
             // and the ./ just written, so the search goes on from the name itself.
             std::string text = list(dir);
             for (std::size_t at = 0; (at = text.find("  src", at)) != std::string::npos; at += 4)
                 text.replace(at, 2, "  ./");
             writeList(dir, text);
             // Byte 999 is the last one of the part, so the check has to reach its very end. That
             // the part is found damaged also shows that ./src.0003 was taken as src.0003.
             flip(dir, 3, 999);
         },
         [&](const TempDir& dir) { return confirmed({said::Damaged(dir, 3)}); }, 1, 4},
        // A list that is not of these parts is said to be so; the person may join them without it.
        {"a list of the same names for other bytes",
         [&](const TempDir& dir) { writeList(dir, ListOf(other, 1000, "src")); },
         [&](const TempDir& dir) { return confirmed({said::NoPartMatches(dir), said::kJoinedUnchecked}); }, 0, 5,
         {IDOK}},
        {"a list of the same names for other bytes, the join declined",
         [&](const TempDir& dir) { writeList(dir, ListOf(other, 1000, "src")); },
         [&](const TempDir& dir) { return confirmed({said::NoPartMatches(dir)}); }, 1, 5, {IDCANCEL}},
        {"a split of the changed file, made again without the list, beside the old one",
         [&](const TempDir& dir) {
             // The second split writes new parts over the old ones and is not asked for a list, so
             // the first split's list stays beside parts it does not describe.
             WriteFile(dir / "src", other);
             ScriptedBoxes split;
             RecordingWindow window;
             ASSERT_EQ(SplitThreadProc({dir / "src", dir / "parts", 1000, window.GetSafeHwnd()}), 0u);
             // Its parts are written after the list, however fine the file system's clock.
             MakeOlder(said::List(dir));
         },
         [&](const TempDir& dir) { return confirmed({said::Older(dir), said::kJoinedUnchecked}); }, 0, 5, {IDOK}},
        {"a list older than every part, the join declined",
         [&](const TempDir& dir) {
             // The same bytes as in the case before, without a split. Being older than every part,
             // the list is put in doubt by part 1's mismatch alone, and the question comes after
             // part 2 is copied: two parts are written when it is declined. A newer list needs all
             // five mismatches first, hence five parts there.
             for (int k = 1; k <= 5; ++k)
                 WriteFile(said::Part(dir, k), other.substr((k - 1) * 1000, 1000));
             MakeOlder(said::List(dir));
         },
         [&](const TempDir& dir) { return confirmed({said::Older(dir)}); }, 1, 2, {IDCANCEL}},
        {"a list older than the parts that it matches", [](const TempDir& dir) { MakeOlder(said::List(dir)); },
         [&](const TempDir& dir) { return confirmed({said::Matches(dir)}); }, 0, 5},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        SplitChecked(dir, data, 1000, 5);
        c.damage(dir);
        // Read after the damage and before the join, so a damaged part is expected in the joined
        // file just as it was on disk.
        std::string parts;
        for (int k = 1; k <= c.written.value_or(0); ++k)
            parts += ReadFile(said::Part(dir, k));
        ScriptedBoxes boxes;
        boxes.answers = c.answers;
        // The first answer goes to the confirmation, so a case lists its answers to later
        // questions alone. Where the join is refused before asking, this answer is not used.
        boxes.answers.push_front(IDOK);
        RecordingWindow window;
        const unsigned code = JoinThreadProc({Parts(dir, "parts/src", 5), dir / "out", window.GetSafeHwnd()});
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(boxes.shown, c.boxes(dir));
        if (c.written) {
            // Compared inside EXPECT_TRUE so that a failure prints the short message and not
            // thousands of random bytes.
            EXPECT_TRUE(ReadFile(dir / "out") == parts) << "the joined file holds other bytes than parts 1 to "
                                                        << *c.written;
        }
    }
}

// The joined file is not removed or cut back when a part turns out damaged. It holds parts 1 and
// 2, the damaged part 3 and part 4, 4000 bytes in all, and part 5 is never copied.
TEST(CheckedJoinTest, ADamagedPartEndsTheJoinAndWhatWasWrittenStays)
{
    TempDir dir;
    const std::string data = RandomBytes(5 * 1000);
    SplitChecked(dir, data, 1000, 5);
    std::string part = ReadFile(dir / "parts/src.0003");
    part[0] ^= 1;
    WriteFile(dir / "parts/src.0003", part);
    ScriptedBoxes boxes;
    RecordingWindow window;
    EXPECT_EQ(JoinThreadProc({Parts(dir, "parts/src", 5), dir / "out", window.GetSafeHwnd()}), 1u);
    // Part 3's check ends as part 4 is copied.
    EXPECT_TRUE(ReadFile(dir / "out") == data.substr(0, 2000) + part + data.substr(3000, 1000));
}

TEST(CheckedJoinTest, CrcListsOfOtherProgramsWithThreeDigitParts)
{
    // The parts hold 123, 456 and 789. With a size of 9, two parts hold 6 bytes and data.003 is
    // missing; one part holds 3, and the other 6 bytes are data.002 and data.003. With a size of
    // 10, the byte left over after all three calls for data.004. A size of 8 is less than the
    // parts hold, so it is reported as a mismatch instead.
    const struct {
        const char* label;
        const char* listName;
        std::string list;
        unsigned code;
        std::string text;
        // Of data.001 to data.003, those there and joined.
        int parts = 3;
    } kCases[] = {
        // An .sfv has no line for the whole file: whether a part after the last is missing is not known.
        {"an .sfv of the parts", "data.sfv", "; parts\r\ndata.001 884863D2\r\ndata.002 b1a8c371\r\ndata.003 96FF1EF4\r\n", 0,
         "The files were joined, but checked only in part against the checksum file %LIST: 3 of 3 parts checked; the "
         "whole file has no line. What was checked matches; the rest is not known to be right, nor that no part is "
         "missing."},
        {"an .sfv with a damaged part", "data.sfv", "data.001 884863D2\ndata.002 b1a8c372\ndata.003 96FF1EF4\n", 1,
         "%DIR/data.002 does NOT match line 2 of %LIST: this part is damaged. Fetch that part again, then join once more."},
        {"a .crc of the whole file", "data.crc", "filename=data.txt\r\nsize=9\r\ncrc32=CBF43926\r\n", 0,
         "The files were joined, and the result matches the checksum file %LIST."},
        {"a .crc of a smaller size", "data.crc", "filename=data.txt\nsize=8\ncrc32=CBF43926\n", 1,
         "The joined file %DIR/out does NOT match line 1 of %LIST. A part is damaged: fetch the parts again, then join "
         "once more."},
        // The size tells how many parts there are; what is short of it is missing, not damaged.
        {"a .crc whose last part is missing", "data.crc", "filename=data.txt\nsize=9\ncrc32=CBF43926\n", 1,
         "%DIR/data.003 is missing: the checksum file %LIST gives the joined file 9 bytes, and the parts before it hold "
         "6. Fetch that part, then join once more.",
         2},
        {"a .crc whose last two parts are missing", "data.crc", "filename=data.txt\nsize=9\ncrc32=CBF43926\n", 1,
         "%DIR/data.002 to %DIR/data.003 are missing: the checksum file %LIST gives the joined file 9 bytes, and the "
         "parts before them hold 3. Fetch those parts, then join once more.",
         1},
        {"a .crc of a part more than there are", "data.crc", "filename=data.txt\nsize=10\ncrc32=CBF43926\n", 1,
         "%DIR/data.004 is missing: the checksum file %LIST gives the joined file 10 bytes, and the parts before it hold "
         "9. Fetch that part, then join once more."},
        {"a .crc naming a file elsewhere", "data.crc", "filename=../data.txt\nsize=9\ncrc32=CBF43926\n", 1,
         "Line 1 of %LIST is not a checksum line of this set, or names a file the join may not write (only a name in "
         "the parts' own folder). Correct that line, or move the checksum file away, then join again."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        std::vector<std::string> parts;
        for (int k = 1; k <= c.parts; ++k) {
            parts.push_back(dir / ("data.00" + std::to_string(k)));
            // Part k takes three bytes from (k - 1) * 3: part 2 starts at byte 3 and gets 456.
            WriteFile(parts.back(), std::string("123456789").substr((k - 1) * 3, 3));
        }
        WriteFile(dir / c.listName, c.list);
        ScriptedBoxes boxes;
        RecordingWindow window;
        EXPECT_EQ(JoinThreadProc({parts, dir / "out", window.GetSafeHwnd()}), c.code);
        std::string text = c.text;
        // The folder is new for each case, so the expected texts carry %LIST and %DIR/ in place of
        // paths. The second key includes the slash, because the path put in for it ends with one.
        // Each is replaced until none is left, as a text may name the folder twice.
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"%LIST", dir / c.listName},
                                         {"%DIR/", dir / ""}})
            for (std::size_t at; (at = text.find(key)) != std::string::npos;)
                text.replace(at, key.size(), value);
        // An ASSERT, since the next line reads the last box and there must be one.
        ASSERT_FALSE(boxes.shown.empty());
        EXPECT_EQ(boxes.shown.back().text, text);
    }
}

TEST(CheckedJoinTest, ACancelShowsNothingAndKeepsWhatWasCopied)
{
    TempDir dir;
    const std::string data = RandomBytes(4 * TRANSFER_BLOCK_SIZE);
    SplitChecked(dir, data, 2 * TRANSFER_BLOCK_SIZE, 2);
    ScriptedBoxes boxes;
    RecordingWindow window;
    // Without a percentage the cancel comes at the first progress, which is after one of the four
    // blocks. That block is what the joined file holds below, and no box follows the confirmation.
    window.CancelOnProgress();
    EXPECT_EQ(JoinThreadProc({Parts(dir, "parts/src", 2), dir / "out", window.GetSafeHwnd()}), 1u);
    EXPECT_EQ(boxes.shown, (Boxes{JoinConfirmation(2, 4 * TRANSFER_BLOCK_SIZE)}));
    EXPECT_EQ(ReadFile(dir / "out"), data.substr(0, TRANSFER_BLOCK_SIZE));
}

// Looks for the set from one part's path and compares four things: the parts in order, those not
// there, the list that decided the set, and the destination offered. Nothing is joined, and the
// parts' bytes are not compared with the sums, so filler digits will do.
TEST(CheckedJoinTest, TheSetComesFromTheList)
{
    const std::string zeros(64, '0');
    // The list names parts in its own order, one of them not there; the fifth is no part of it.
    const std::string ordered = zeros + "  m.avi.0002\n" + std::string(64, '1') + "  m.avi.0001\n" + std::string(64, '2')
        + "  m.avi.0003\n" + std::string(64, '3') + "  m.avi\n" + std::string(64, '4') + "  other.bin\n";
    // Part 3 is not there. Found by their names, the parts from 1 on end at the gap, at part 2.
    // The list gives parts 2, 1 and 3 and reports part 3 missing; it leaves out 4 and 5, which it
    // does not name, even when the search starts from part 4.
    const std::vector<const char*> fourParts = {"m.avi.0001", "m.avi.0002", "m.avi.0004", "m.avi.0005"};
    // Names are given without their folder, and an empty one stands for none: no list to write, no
    // list used, or no destination offered. A .crc can give the destination and still leave
    // checksumList empty, because the parts themselves were found by their names.
    const struct {
        const char* label;
        std::vector<const char*> files;
        const char* listName;
        std::string list;
        bool listOlder;
        const char* given;
        std::vector<const char*> parts;
        std::vector<const char*> missing;
        // Empty: the set was found by its names.
        const char* checksumList;
        const char* destination;
    } kCases[] = {
        {"a list with the whole file's line", fourParts, "m.avi.sha256", ordered, false, "m.avi.0004",
         {"m.avi.0002", "m.avi.0001", "m.avi.0003"}, {"m.avi.0003"}, "m.avi.sha256", "m.avi"},
        {"names written ./name", {"m.avi.0001", "m.avi.0002"}, "m.avi.sha256",
         zeros + "  ./m.avi.0002\n" + zeros + "  ./m.avi.0001\n" + zeros + "  ./m.avi\n", false, "m.avi.0001",
         {"m.avi.0002", "m.avi.0001"}, {}, "m.avi.sha256", "m.avi"},
        // A list may leave parts out when it names no whole file, or was written before them: the names then tell.
        {"a list without the whole file's line", fourParts, "m.avi.sha256", zeros + "  m.avi.0001\n", false, "m.avi.0001",
         {"m.avi.0001", "m.avi.0002"}, {}, "", "m.avi"},
        {"an .sfv", fourParts, "m.avi.sfv", "m.avi.0002 00000000\nm.avi.0001 00000000\n", false, "m.avi.0001",
         {"m.avi.0001", "m.avi.0002"}, {}, "", "m.avi"},
        {"a list older than the parts", fourParts, "m.avi.sha256", ordered, true, "m.avi.0001",
         {"m.avi.0001", "m.avi.0002"}, {}, "", "m.avi"},
        // A destination a list gives is offered when it is free, and not a name that starts with a point.
        {"a .crc's file name", {"m.001", "m.002"}, "m.crc", "filename=movie.avi\nsize=8\ncrc32=00000000\n", false, "m.002",
         {"m.001", "m.002"}, {}, "", "movie.avi"},
        {"a .crc's hidden file name", {"m.001", "m.002"}, "m.crc", "filename=.bash_login\nsize=8\ncrc32=00000000\n", false,
         "m.002", {"m.001", "m.002"}, {}, "", ""},
        {"a list's hidden whole file", {".profile.0001"}, ".profile.sha256",
         zeros + "  .profile.0001\n" + zeros + "  .profile\n", false, ".profile.0001", {".profile.0001"}, {},
         ".profile.sha256", ""},
        {"hidden parts without a list", {".profile.0001"}, "", "", false, ".profile.0001", {".profile.0001"}, {}, "",
         ".profile"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        // The parts are written before the list, so the list is not the older one unless a case
        // asks for that.
        for (const char* part : c.files)
            WriteFile(dir / part, "part");
        if (*c.listName) {
            WriteFile(dir / c.listName, c.list);
            if (c.listOlder)
                MakeOlder(dir / c.listName);
        }
        const std::optional<PartSiblings> found = FindPartSiblings(dir / c.given);
        // An ASSERT, because the checks below read the value found.
        ASSERT_TRUE(found.has_value());
        const auto paths = [&](const std::vector<const char*>& names) {
            std::vector<std::string> result;
            for (const char* name : names)
                result.push_back(dir / name);
            return result;
        };
        // Order matters here: a set taken from a list keeps the list's order, 2 before 1, while
        // one found by names is in the order of its numbers.
        EXPECT_EQ(found->parts, paths(c.parts));
        EXPECT_EQ(found->missing, paths(c.missing));
        EXPECT_EQ(found->checksumList, *c.checksumList ? dir / c.checksumList : "");
        EXPECT_EQ(found->destination, *c.destination ? dir / c.destination : "");
    }
}

// A set of many parts is read from its list and each source found in it in
// time proportional to the parts: the join starts copying no more than a
// second after it would without the list.
TEST(CheckedJoinTest, ManyPartsStartAsSoonAsWithoutTheList)
{
#ifdef _WIN32
    // Under Wine every open of a file is a call to the Wine server, and the
    // opens of thousands of parts before the first byte vary by tens of
    // seconds from run to run: the time is measured on Linux, and here a set
    // of many parts is only checked.
    constexpr std::uint32_t kParts = 999;
#else
    // The highest number that the four digits of a part's name can hold. Work that grew with the
    // square of the parts would show clearly at this count.
    constexpr std::uint32_t kParts = 9999;
#endif
    TempDir dir;
    // Three bytes a part keep the copying itself small, so that finding and opening the files is
    // what the test exercises.
    const std::string data = RandomBytes(kParts * 3);
    std::vector<std::string> parts;
    for (std::uint32_t k = 1; k <= kParts; ++k) {
        parts.push_back(PartPath(dir / "m", k));
        WriteFile(parts.back(), data.substr((k - 1) * 3, 3));
    }
    const std::string list = dir / "m.sha256";
    // Built once, before any timing, so that summing the parts for the list is not counted as part
    // of the join.
    const std::string lines = ListOf(data, 3, "m");
    // The seconds before a join with the list beside the parts, or without it, starts copying.
    const auto join = [&](bool checked, const std::string& out) {
        // Each run sets the list up for itself, removing one that is there when it must do
        // without, so the two runs do not depend on their order.
        if (checked)
            WriteFile(list, lines);
        else if (Exists(list))
            std::filesystem::remove(FileSystemPath(list));
        ScriptedBoxes boxes;
        RecordingWindow window;
        std::optional<std::chrono::steady_clock::time_point> started;
        // The first message with state 1 marks the start of copying, and later ones leave the time
        // as it is. The handler has to be in place before the join starts.
        window.onMessage = [&](const Message& message) {
            if (message.message == WM_OPERATION_STATE && message.lParam == 1 && !started)
                started = std::chrono::steady_clock::now();
        };
        // Taken after the list is written and the window is ready, so that neither counts towards
        // the time.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(JoinThreadProc({parts, out, window.GetSafeHwnd()}), 0u);
        EXPECT_TRUE(started.has_value());
        // If copying never started, the failure is reported just above, and this gives 0 seconds
        // instead of reading an empty value.
        const std::chrono::duration<double> seconds = started.value_or(start) - start;
        EXPECT_EQ(ReadFile(out), data);
        // One confirmation and one result. The text of the result then shows that the run really
        // used the list, or really did without it, so that the two times compare what they claim
        // to.
        EXPECT_EQ(boxes.shown.size(), 2u);
        const std::string matches = "The files were joined, and the result matches the checksum file " + list + ".";
        EXPECT_EQ(boxes.shown.back().text, checked ? matches : "Succeed in joining the files!");
        return seconds.count();
    };
    // The times are marked as maybe unused because the comparison below is not compiled on
    // Windows, where the two joins are still run for their results.
    [[maybe_unused]] const double unchecked = join(false, dir / "unchecked");
    [[maybe_unused]] const double checked = join(true, dir / "checked");
#ifndef _WIN32
    // The limit is on the difference and not on the time itself, so a slow machine delays both
    // runs without failing the test for that alone.
    EXPECT_LT(checked, unchecked + 1.0) << "unchecked: " << unchecked << " s";
#endif
}
