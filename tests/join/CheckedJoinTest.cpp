#include "core/ChecksumList.h"
#include "core/Protocol.h"
#include "join/JoinJob.h"
#include "join/PartSiblings.h"
#include "split/SplitJob.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>

using namespace testing_support;

namespace {

using Boxes = std::vector<ScriptedBoxes::Box>;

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

std::vector<std::string> Parts(const TempDir& dir, const std::string& base, int count)
{
    std::vector<std::string> parts;
    for (int k = 1; k <= count; ++k)
        parts.push_back(dir / (base + ".000" + std::to_string(k)));
    return parts;
}

// Splits data into count parts of size bytes, with the checksum file, in dir.
void SplitChecked(const TempDir& dir, const std::string& data, std::uint64_t size, int count)
{
    WriteFile(dir / "src", data);
    MakeFolder(dir / "parts");
    ScriptedBoxes boxes;
    RecordingWindow window;
    ASSERT_EQ(SplitThreadProc({dir / "src", dir / "parts", size, window.GetSafeHwnd(), true}), 0u);
    ASSERT_EQ(boxes.shown, (Boxes{SplitConfirmation(count), {"Succeed in splitting the file!", "Prompt", MB_ICONINFORMATION}}));
}

} // namespace

TEST(SplitChecksumsTest, ALinePerPartThenTheWholeFileInSha256sumsForm)
{
    TempDir dir;
    WriteFile(dir / "ten", "0123456789");
    ScriptedBoxes boxes;
    RecordingWindow window;
    EXPECT_EQ(SplitThreadProc({dir / "ten", dir.path().string(), 3, window.GetSafeHwnd(), true}), 0u);
    EXPECT_EQ(ReadFile(dir / "ten.sha256"), kTenInThrees);
#ifndef _WIN32
    // The system's own tool checks the parts where they are, and the file they join into.
    EXPECT_EQ(Shell("cd '" + dir.path().string() + "' && sha256sum --quiet -c ten.sha256"), 0);
    WriteFile(dir / "ten", "0123456789!");
    EXPECT_NE(Shell("cd '" + dir.path().string() + "' && sha256sum --status -c ten.sha256"), 0);
#endif
}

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

TEST(SplitChecksumsTest, AStoppedSplitVouchesOnlyForTheFinishedParts)
{
    TempDir dir;
    // Three parts of two blocks: the cancel comes in the first block of the second part.
    const std::string data = RandomBytes(6 * TRANSFER_BLOCK_SIZE);
    WriteFile(dir / "src", data);
    WriteFile(dir / "src.sha256", "a list from an earlier split\n");
    ScriptedBoxes boxes;
    RecordingWindow window;
    window.CancelOnProgress(40);
    EXPECT_EQ(SplitThreadProc({dir / "src", dir.path().string(), 2 * TRANSFER_BLOCK_SIZE, window.GetSafeHwnd(), true}),
              1u);
    EXPECT_EQ(boxes.shown, (Boxes{SplitConfirmation(3)}));
    ASSERT_TRUE(Exists(dir / "src.0002"));
    const std::string list = ReadFile(dir / "src.sha256");
    EXPECT_EQ(list.find("a list"), std::string::npos);
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 1);
    EXPECT_NE(list.find("  src.0001\n"), std::string::npos);
#ifndef _WIN32
    EXPECT_EQ(Shell("cd '" + dir.path().string() + "' && sha256sum --quiet -c src.sha256"), 0);
#endif
}

TEST(SplitChecksumsTest, PartsOfManyBlocksSumAlikeOnThreadsOrWithout)
{
    // Parts of a few blocks and a bit: the sums' blocks are handed round many times.
    const std::uint64_t partSize = 2 * TRANSFER_BLOCK_SIZE + 1000;
    const std::string data = RandomBytes(7 * TRANSFER_BLOCK_SIZE + 5);
    const auto sha256 = [](std::string_view bytes) {
        CDigest digest(DigestAlgorithm::SHA256);
        unsigned char value[CDigest::kMaxDigestSize];
        EXPECT_TRUE(digest.Update(bytes.data(), bytes.size()) && digest.Final(value));
        return HexDigits(value, digest.Size(), false);
    };
    std::string expected;
    for (int k = 0; k < 4; ++k)
        expected += sha256(std::string_view(data).substr(k * partSize, partSize)) + "  src.000" + std::to_string(k + 1) + "\n";
    expected += sha256(data) + "  src\n";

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
        EXPECT_EQ(JoinThreadProc({Parts(dir, "parts/src", 4), dir / "out", window.GetSafeHwnd()}), 0u);
        EXPECT_EQ(ReadFile(dir / "out"), data);
    }
}

TEST(CheckedJoinTest, EachPartAndTheWholeFileAgainstTheList)
{
    const std::string data = RandomBytes(5 * 1000);
    const struct {
        const char* label;
        // Done to the parts and the list before the join.
        std::function<void(const TempDir&)> damage;
        // What the boxes say, given the folder.
        std::function<Boxes(const TempDir&)> boxes;
        // The joined file's bytes, from the start of the data; none when it is not made.
        std::optional<std::size_t> written;
    } kCases[] = {
        {"whole", [](const TempDir&) {},
         [](const TempDir& dir) {
             return Boxes{JoinConfirmation(5, 5000),
                          {"The files were joined, and the result matches the checksum file " + (dir / "parts/src.sha256")
                               + ".",
                           "Prompt", MB_ICONINFORMATION}};
         },
         5000},
        {"a byte changed in part 3 of 5",
         [](const TempDir& dir) {
             std::string part = ReadFile(dir / "parts/src.0003");
             part[500] ^= 1;
             WriteFile(dir / "parts/src.0003", part);
         },
         [](const TempDir& dir) {
             return Boxes{JoinConfirmation(5, 5000),
                          Error(dir / "parts/src.0003" + " does NOT match line 3 of " + (dir / "parts/src.sha256")
                                + ": this part is damaged. Fetch that part again, then join once more.")};
         },
         std::nullopt},
        {"part 2 a byte short",
         [](const TempDir& dir) { WriteFile(dir / "parts/src.0002", ReadFile(dir / "parts/src.0002").substr(1)); },
         [](const TempDir& dir) {
             return Boxes{JoinConfirmation(5, 4999),
                          Error(dir / "parts/src.0002" + " does NOT match line 2 of " + (dir / "parts/src.sha256")
                                + ": this part is damaged. Fetch that part again, then join once more.")};
         },
         std::nullopt},
        {"part 4 missing", [](const TempDir& dir) { std::filesystem::remove(dir / "parts/src.0004"); },
         [](const TempDir& dir) {
             return Boxes{Error(dir / "parts/src.0004" + " is missing: line 4 of " + (dir / "parts/src.sha256")
                                + " names it. Fetch that part, then join once more.")};
         },
         std::nullopt},
        {"a list whose whole-file line is not this file's",
         [](const TempDir& dir) {
             std::string list = ReadFile(dir / "parts/src.sha256");
             char& digit = list[list.rfind('\n', list.size() - 2) + 1];
             digit = digit == '0' ? '1' : '0';
             WriteFile(dir / "parts/src.sha256", list);
         },
         [](const TempDir& dir) {
             return Boxes{JoinConfirmation(5, 5000),
                          Error("The joined file " + (dir / "out") + " does NOT match line 6 of "
                                + (dir / "parts/src.sha256")
                                + ". A part is damaged: fetch the parts again, then join once more.")};
         },
         5000},
        {"a line that does not parse",
         [](const TempDir& dir) { WriteFile(dir / "parts/src.sha256", ReadFile(dir / "parts/src.sha256") + "junk\n"); },
         [](const TempDir& dir) {
             return Boxes{Error("Line 7 of " + (dir / "parts/src.sha256")
                                + " is not a checksum line of this set, or names a file the join may not write (only a "
                                  "name in the parts' own folder). Correct that line, or move the checksum file away, "
                                  "then join again.")};
         },
         std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        SplitChecked(dir, data, 1000, 5);
        c.damage(dir);
        ScriptedBoxes boxes;
        RecordingWindow window;
        const unsigned code = JoinThreadProc({Parts(dir, "parts/src", 5), dir / "out", window.GetSafeHwnd()});
        EXPECT_EQ(code, c.label == std::string("whole") ? 0u : 1u);
        EXPECT_EQ(boxes.shown, c.boxes(dir));
        if (c.written) {
            EXPECT_EQ(ReadFile(dir / "out"), data.substr(0, *c.written));
        }
    }
}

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
    EXPECT_EQ(ReadFile(dir / "out"), data.substr(0, 2000) + part);
}

TEST(CheckedJoinTest, CrcListsOfOtherProgramsWithThreeDigitParts)
{
    const struct {
        const char* label;
        const char* listName;
        std::string list;
        unsigned code;
        std::string text;
    } kCases[] = {
        {"an .sfv of the parts", "data.sfv", "; parts\r\ndata.001 884863D2\r\ndata.002 b1a8c371\r\ndata.003 96FF1EF4\r\n", 0,
         "The files were joined, and the result matches the checksum file %LIST."},
        {"an .sfv with a damaged part", "data.sfv", "data.001 884863D2\ndata.002 b1a8c372\ndata.003 96FF1EF4\n", 1,
         "%DIR/data.002 does NOT match line 2 of %LIST: this part is damaged. Fetch that part again, then join once more."},
        {"a .crc of the whole file", "data.crc", "filename=data.txt\r\nsize=9\r\ncrc32=CBF43926\r\n", 0,
         "The files were joined, and the result matches the checksum file %LIST."},
        {"a .crc of another size", "data.crc", "filename=data.txt\nsize=10\ncrc32=CBF43926\n", 1,
         "The joined file %DIR/out does NOT match line 1 of %LIST. A part is damaged: fetch the parts again, then join "
         "once more."},
        {"a .crc naming a file elsewhere", "data.crc", "filename=../data.txt\nsize=9\ncrc32=CBF43926\n", 1,
         "Line 1 of %LIST is not a checksum line of this set, or names a file the join may not write (only a name in "
         "the parts' own folder). Correct that line, or move the checksum file away, then join again."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        WriteFile(dir / "data.001", "123");
        WriteFile(dir / "data.002", "456");
        WriteFile(dir / "data.003", "789");
        WriteFile(dir / c.listName, c.list);
        ScriptedBoxes boxes;
        RecordingWindow window;
        EXPECT_EQ(JoinThreadProc({{dir / "data.001", dir / "data.002", dir / "data.003"}, dir / "out",
                                  window.GetSafeHwnd()}),
                  c.code);
        std::string text = c.text;
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"%LIST", dir / c.listName},
                                         {"%DIR/", dir / ""}})
            for (std::size_t at; (at = text.find(key)) != std::string::npos;)
                text.replace(at, key.size(), value);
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
    window.CancelOnProgress();
    EXPECT_EQ(JoinThreadProc({Parts(dir, "parts/src", 2), dir / "out", window.GetSafeHwnd()}), 1u);
    EXPECT_EQ(boxes.shown, (Boxes{JoinConfirmation(2, 4 * TRANSFER_BLOCK_SIZE)}));
    EXPECT_EQ(ReadFile(dir / "out"), data.substr(0, TRANSFER_BLOCK_SIZE));
}

TEST(CheckedJoinTest, TheSetComesFromTheList)
{
    TempDir dir;
    for (const char* part : {"m.avi.0001", "m.avi.0002", "m.avi.0004", "m.avi.0005"})
        WriteFile(dir / part, "part");
    // The list names parts in its own order, one of them not there; the fifth is no part of it.
    WriteFile(dir / "m.avi.sha256", std::string(64, '0') + "  m.avi.0002\n" + std::string(64, '1') + "  m.avi.0001\n"
                                        + std::string(64, '2') + "  m.avi.0003\n" + std::string(64, '3') + "  m.avi\n"
                                        + std::string(64, '4') + "  other.bin\n");
    const std::optional<PartSiblings> found = FindPartSiblings(dir / "m.avi.0004");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->parts, (std::vector<std::string>{dir / "m.avi.0002", dir / "m.avi.0001", dir / "m.avi.0003"}));
    EXPECT_EQ(found->missing, (std::vector<std::string>{dir / "m.avi.0003"}));
    EXPECT_EQ(found->checksumList, dir / "m.avi.sha256");
    EXPECT_EQ(found->destination, dir / "m.avi");
}
