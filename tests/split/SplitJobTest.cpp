/*
 * Checks the job around the copying: how part names and sizes are worked out, and what
 * SplitThreadProc asks, writes, reports and returns for its SplitJobInputs. ScriptedBoxes records
 * the message boxes and supplies the answers, while RecordingWindow collects the progress
 * messages; both are set up before the job starts. The job first refuses or asks, then splits,
 * then shows the outcome unless it was cancelled. It returns 0 for success and 1 for a refusal, a
 * decline, a failure or a cancel.
 */
#include "core/PartNames.h"
#include "core/Protocol.h"
#include "split/SplitJob.h"
#include "split/SplitNames.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

using namespace testing_support;

namespace {

using Boxes = std::vector<ScriptedBoxes::Box>;

const ScriptedBoxes::Box kSucceeded{"Succeed in splitting the file!", "Prompt", MB_ICONINFORMATION};

} // namespace

TEST(SplitNamesTest, BasePathAndPartNames)
{
    constexpr struct {
        const char* outputDir;
        const char* input;
        const char* base;
    } kCases[] = {
#ifdef _WIN32
        {"C:\\out", "C:\\data\\movie.avi", "C:\\out\\movie.avi"},
        {"C:\\out\\", "C:\\data\\movie.avi", "C:\\out\\movie.avi"},
        {"C:/out/", "C:/data/movie.avi", "C:/out/movie.avi"},
        {"C:\\out", "movie.avi", "C:\\out\\movie.avi"},
#else
        {"/out", "/data/movie.avi", "/out/movie.avi"},
        {"/out/", "/data/movie.avi", "/out/movie.avi"},
        {"/out//", "/data/movie.avi", "/out//movie.avi"},
        {"/out", "movie.avi", "/out/movie.avi"},
#endif
    };
    // A separator is put in if the folder ends without one; nothing else in the path is tidied, as
    // /out// shows by keeping both slashes.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.outputDir);
        EXPECT_EQ(SplitBasePath(c.outputDir, c.input), c.base);
    }
    EXPECT_EQ(PartPath("m", 1), "m.0001");
    EXPECT_EQ(PartPath("m", 12), "m.0012");
    EXPECT_EQ(PartPath("m", 9999), "m.9999");
    // Four digits hold no more than 9999, and within that limit sorting the names as text puts the
    // parts in order, which joining them with a wildcard relies on.
    EXPECT_EQ(MAX_SPLIT_PARTS, 9999u);
}

// The size is length / parts rounded up, which can make fewer parts than asked: 9 bytes in 4 gives
// a size of 3 and three parts, while a size of 2 would make 5. The last row has the largest 64-bit
// length, where adding parts - 1 before dividing would wrap around.
TEST(SplitNamesTest, EqualPartsTakeTheSmallestSizeThatMakesNoMoreOfThem)
{
    constexpr struct {
        std::uint64_t length;
        std::uint64_t parts;
        std::uint64_t size;
        std::uint64_t made;
    } kCases[] = {
        {8, 4, 2, 4},
        {9, 4, 3, 3},
        {10, 4, 3, 4},
        {11, 4, 3, 4},
        {12, 4, 3, 4},
        {13, 4, 4, 4},
        {1, 1, 1, 1},
        {1000, 1, 1000, 1},
        {1000, 1000, 1, 1000},
        {9999, 9999, 1, 9999},
        {10000, 9999, 2, 5000},
        {19998, 9999, 2, 9999},
        {19999, 9999, 3, 6667},
        {(std::uint64_t{1} << 40) + 1, 2, (std::uint64_t{1} << 39) + 1, 2},
        {~std::uint64_t{0}, 9999, 1844858893260282, 9999},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.length) + " bytes in " + std::to_string(c.parts));
        EXPECT_EQ(EqualPartSize(c.length, c.parts), c.size);
        EXPECT_EQ(PartCount(c.length, c.size), c.made);
        EXPECT_LE(c.made, c.parts);
    }
}

// The chosen unit wins if it gives a whole number that fits the field; otherwise the largest unit
// that does is taken. 737280000 bytes are 703.125 in unit 2, so 720000 in unit 1 is shown;
// 8543666176 bytes are too many for unit 0 and land in unit 1 too.
TEST(SplitNamesTest, PresetsAreShownExactlyInTheChosenUnitOrTheLargestThatHoldsThem)
{
    constexpr struct {
        const char* name;
        std::uint64_t bytes;
        int chosenUnit;
        unsigned number;
        int unit;
    } kCases[] = {
        {"fat32", 4294967295, 2, 4294967295, 0},
        {"cd", 737280000, 2, 720000, 1},
        {"dvd", 4700372992, 2, 4590208, 1},
        {"dvd-dl", 8543666176, 0, 8343424, 1},
        {"bd", 25025314816, 3, 23866, 2},
        {"email", 26214400, 2, 25, 2},
        {"email", 26214400, 1, 25600, 1},
        {"email", 26214400, 0, 26214400, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + " in unit " + std::to_string(c.chosenUnit));
        const SizePreset* preset = FindSizePreset(c.name);
        ASSERT_NE(preset, nullptr);
        EXPECT_EQ(preset->bytes, c.bytes);
        const std::optional<SizeInUnit> shown = ShowSizeInUnit(preset->bytes, c.chosenUnit);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->number, c.number);
        EXPECT_EQ(shown->unit, c.unit);
        // Widening before the shift matters: 23866 in unit 2 is 23866 << 20, or 25025314816, which
        // is more than 32 bits hold.
        EXPECT_EQ(std::uint64_t{shown->number} << (10 * shown->unit), c.bytes);
    }
    EXPECT_EQ(FindSizePreset("floppy"), nullptr);
    // Neither a whole number of KBytes nor a number the field can hold.
    EXPECT_FALSE(ShowSizeInUnit((std::uint64_t{1} << 40) + 1, 2));
}

// A part size of 0 with a part count asks for equal parts, whose size the job works out. A preset
// that covers the whole source is announced as a copy of it, while the same size without the
// preset flag gets the ordinary question.
TEST(SplitJobTest, EqualPartsAndPresetsSayWhatTheyMake)
{
    TempDir dir;
    WriteFile(dir / "nine", "012345678");
    WriteFile(dir / "ten", "0123456789");
    WriteFile(dir / "empty", "");
    const auto question = [](const std::string& text) { return ScriptedBoxes::Box{text, "Prompt", MB_OKCANCEL}; };
    const auto refusal = [](const std::string& text) { return ScriptedBoxes::Box{text, "Error", MB_ICONINFORMATION}; };
    const struct {
        const char* label;
        const char* input;
        std::uint64_t partSize;
        std::uint32_t parts;
        bool preset;
        ScriptedBoxes::Box box;
        // Empty for a refusal; the checks below derive the return code, the success box and the
        // absence of a further part from it.
        std::vector<std::uintmax_t> written;
    } kCases[] = {
        {"ten bytes in five", "ten", 0, 5, false,
         question("Source file will be split into 5 pieces of 2 bytes, the last of them 2 bytes. Are you sure?"),
         {2, 2, 2, 2, 2}},
        {"ten bytes in four", "ten", 0, 4, false,
         question("Source file will be split into 4 pieces of 3 bytes, the last of them 1 bytes. Are you sure?"),
         {3, 3, 3, 1}},
        {"nine bytes in four make three", "nine", 0, 4, false,
         question("4 pieces were asked for, but no one size cuts 9 bytes into that many: source file will be split "
                  "into 3 pieces of 3 bytes, the last of them 3 bytes. Are you sure?"),
         {3, 3, 3}},
        {"one part", "ten", 0, 1, false,
         question("Source file will be split into 1 pieces of 10 bytes, the last of them 10 bytes. Are you sure?"),
         {10}},
        {"as many parts as bytes", "ten", 0, 10, false,
         question("Source file will be split into 10 pieces of 1 bytes, the last of them 1 bytes. Are you sure?"),
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"more parts than bytes", "nine", 0, 10, false,
         refusal("The source file has 9 bytes: it cannot be split into 10 parts of at least one byte each."),
         {}},
        {"an empty file has no byte for a part", "empty", 0, 1, false,
         refusal("The source file has 0 bytes: it cannot be split into 1 parts of at least one byte each."),
         {}},
        {"a preset larger than the source", "ten", 26214400, 0, true,
         question("The source file has 10 bytes, no more than one part of 26214400 bytes: it will be split into 1 "
                  "piece, a copy of the whole file. Are you sure?"),
         {10}},
        {"a preset as large as the source", "ten", 10, 0, true,
         question("The source file has 10 bytes, no more than one part of 10 bytes: it will be split into 1 piece, a "
                  "copy of the whole file. Are you sure?"),
         {10}},
        {"a preset smaller than the source asks as always", "ten", 3, 0, true, SplitConfirmation(4), {3, 3, 3, 1}},
        {"a typed size larger than the source asks as always", "ten", 26214400, 0, false, SplitConfirmation(1), {10}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        // A fresh folder for each case: several use the same input name, and a part left by a
        // longer split would fail the check for one part too many.
        const TempDir out;
        ScriptedBoxes boxes;
        RecordingWindow window;
        SplitJobInputs inputs{dir / c.input, out.path().string(), c.partSize, window.GetSafeHwnd()};
        inputs.nPartCount = c.parts;
        inputs.bPresetSize = c.preset;
        EXPECT_EQ(SplitThreadProc(inputs), c.written.empty() ? 1u : 0u);
        Boxes expected{c.box};
        if (!c.written.empty())
            expected.push_back(kSucceeded);
        EXPECT_EQ(boxes.shown, expected);
        const std::string base = out / c.input;
        for (std::size_t k = 1; k <= c.written.size(); ++k)
            EXPECT_EQ(std::filesystem::file_size(FileSystemPath(PartPath(base, static_cast<std::uint32_t>(k)))),
                      c.written[k - 1]);
        EXPECT_FALSE(Exists(PartPath(base, static_cast<std::uint32_t>(c.written.size() + 1))));
    }
}

TEST(SplitJobTest, TenBytesInPiecesOfThreeAfterConfirmation)
{
    TempDir dir;
    const std::string bytes = "0123456789";
    WriteFile(dir / "ten.bin", bytes);
    std::filesystem::create_directory(dir / "out");
    ScriptedBoxes boxes;
    RecordingWindow window;
    EXPECT_EQ(SplitThreadProc({dir / "ten.bin", dir / "out", 3, window.GetSafeHwnd()}), 0u);
    EXPECT_EQ(boxes.shown, (Boxes{SplitConfirmation(4), kSucceeded}));
    const std::string base = dir / "out/ten.bin";
    EXPECT_EQ(ReadFile(PartPath(base, 1)), "012");
    EXPECT_EQ(ReadFile(PartPath(base, 3)), "678");
    EXPECT_EQ(ReadFile(PartPath(base, 4)), "9");
    EXPECT_FALSE(Exists(PartPath(base, 5)));
#ifndef _WIN32
    // The parts join back with cat.
    EXPECT_EQ(Shell("cat '" + base + "'.0* | cmp -s - '" + (dir / "ten.bin") + "'"), 0);
#endif
}

// A refusal or a declined question ends the job before the copying, so no start message goes out
// and the output folder is not created. A size of 0 must be caught before the parts are counted by
// division; it is reported as too many pieces.
TEST(SplitJobTest, RefusalsAndDeclineWriteNothingAndSendNothing)
{
    TempDir dir;
    WriteFile(dir / "9999.bin", std::string(9999, 'a'));
    WriteFile(dir / "10000.bin", std::string(10000, 'a'));
    WriteFile(dir / "empty.bin", "");
    const ScriptedBoxes::Box openFailed{
        "Fail to open the source file!\n" + (dir / "missing.bin") + "\n" + Reason(kNoSuchFile), "Error",
        MB_ICONINFORMATION};
    const ScriptedBoxes::Box tooMany{
        "Source file will be splitted to more than 9999 pieces, which is not allowed!", "Error", MB_ICONINFORMATION};
    const struct {
        const char* label;
        std::string input;
        std::uint64_t partSize;
        Boxes boxes;
    } kCases[] = {
        {"missing source", dir / "missing.bin", 1, {openFailed}},
        {"9999 parts are asked about, and declined", dir / "9999.bin", 1, {SplitConfirmation(9999)}},
        {"10000 parts are refused", dir / "10000.bin", 1, {tooMany}},
        {"parts of no bytes are refused", dir / "9999.bin", 0, {tooMany}},
        {"parts of no bytes of an empty file too", dir / "empty.bin", 0, {tooMany}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        ScriptedBoxes boxes;
        boxes.answers = {IDCANCEL};
        RecordingWindow window;
        EXPECT_EQ(SplitThreadProc({c.input, dir / "out", c.partSize, window.GetSafeHwnd()}), 1u);
        EXPECT_EQ(boxes.shown, c.boxes);
        EXPECT_TRUE(window.messages.empty());
        EXPECT_FALSE(Exists(dir / "out"));
    }
}

// A given size on an empty source is no error: 0 bytes make 0 pieces, and success is reported.
// Asking for equal parts of an empty source is refused instead.
TEST(SplitJobTest, AnEmptySourceIsConfirmedAsZeroPiecesAndWritesNoPart)
{
    TempDir dir;
    WriteFile(dir / "empty", "");
    ScriptedBoxes boxes;
    RecordingWindow window;
    EXPECT_EQ(SplitThreadProc({dir / "empty", dir.path().string(), 1048576, window.GetSafeHwnd()}), 0u);
    EXPECT_EQ(boxes.shown, (Boxes{SplitConfirmation(0), kSucceeded}));
    EXPECT_EQ(window.Protocol(), (std::vector<std::string>{"start", "end"}));
    EXPECT_FALSE(Exists(PartPath(dir / "empty", 1)));
}

TEST(SplitJobTest, AFullDiskIsReportedWithPathAndReasonAndKeepsWhatWasWritten)
{
    TempDir dir;
    WriteFile(dir / "src", RandomBytes(25));
    // Each 10-byte part takes one write, so the second belongs to src.0002. The box must name that
    // part, not the source, and src.0001 stays complete.
    const ScopedFileFault full(FileCall::Write, 2, kDiskFull);
    ScriptedBoxes boxes;
    RecordingWindow window;
    EXPECT_EQ(SplitThreadProc({dir / "src", dir.path().string(), 10, window.GetSafeHwnd()}), 1u);
    const Boxes expected{
        SplitConfirmation(3),
        {"Fail to write file " + (dir / "src.0002") + "!\n" + Reason(kDiskFull), "Error", MB_ICONINFORMATION}};
    EXPECT_EQ(boxes.shown, expected);
    EXPECT_EQ(window.Protocol().back(), "end");
    EXPECT_EQ(std::filesystem::file_size(dir / "src.0001"), 10u);
}

TEST(SplitJobTest, ACancelShowsNoResult)
{
    TempDir dir;
    WriteFile(dir / "src", RandomBytes(1000000));
    ScriptedBoxes boxes;
    RecordingWindow window;
    // The cancel comes with the first progress, after one block. A block is shorter than a part of
    // 400000 bytes, so src.0001 is left at that length and src.0002 is not begun.
    window.CancelOnProgress();
    EXPECT_EQ(SplitThreadProc({dir / "src", dir.path().string(), 400000, window.GetSafeHwnd()}), 1u);
    EXPECT_EQ(boxes.shown, (Boxes{SplitConfirmation(3)}));
    EXPECT_EQ(std::filesystem::file_size(dir / "src.0001"), TRANSFER_BLOCK_SIZE);
    EXPECT_FALSE(Exists(dir / "src.0002"));
}

TEST(SplitJobTest, RunsOnAWorkerThreadAndItsPartsJoinBackWithCat)
{
    TempDir dir;
    WriteFile(dir / "src", RandomBytes(3 * TRANSFER_BLOCK_SIZE + 17));
    std::filesystem::create_directory(dir / "out");
    ScriptedBoxes boxes;
    RecordingWindow window;
    const DWORD self = GetCurrentThreadId();
    std::vector<DWORD> handlerThreads;
    window.onMessage = [&](const Message&) { handlerThreads.push_back(GetCurrentThreadId()); };
    std::atomic<bool> done = false;
    const SplitJobInputs inputs{dir / "src", dir / "out", 300000, window.GetSafeHwnd()};
    // The worker gets its own copy of inputs. It sets done after SplitThreadProc has returned, so
    // once done reads true the boxes and messages are complete and can be read here.
    ASSERT_NE(AfxBeginThread([inputs, &done] {
                  const unsigned code = SplitThreadProc(inputs);
                  done = true;
                  return code;
              }),
              0u);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // A message sent by the worker blocks it until this thread dispatches it. Waiting here without
    // DispatchSentMessages would leave both threads stuck; the deadline turns an endless wait into
    // a failed test.
    while (!done && std::chrono::steady_clock::now() < deadline) {
        DispatchSentMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(done);
    EXPECT_EQ(boxes.shown.back(), kSucceeded);
    EXPECT_EQ(window.Protocol().front(), "start");
    EXPECT_EQ(window.Protocol().back(), "end");
    EXPECT_EQ(handlerThreads, std::vector<DWORD>(handlerThreads.size(), self));
#ifndef _WIN32
    EXPECT_EQ(Shell("cd '" + dir.path().string() + "' && cat out/src.0* | cmp -s - src"), 0);
#endif
}

#ifndef _WIN32
// A backslash at the start of a line tells sha256sum that the name is escaped. Without it, the
// escaped newline would be read as a backslash and an n. The C++ literals in the table double each
// backslash once more.
TEST(SplitJobTest, TheChecksumFileHasNamesEscapedAsSha256sumReadsThemBack)
{
    // The SHA-256 of the ten bytes written as the source; the file's name has no part in it, so
    // the three rows share it.
    const std::string digits = "84d89877f0d4041efb6bf91a16f0248f2fd573e6af05c19f96bedb9f882f7882";
    const struct {
        std::string name;
        std::string lastLine;
    } kCases[] = {
        {"back\\slash", "\\" + digits + "  back\\\\slash\n"},
        {"new\nline", "\\" + digits + "  new\\nline\n"},
        {"ends\r", "\\" + digits + "  ends\\r\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir / c.name, "0123456789");
        ScriptedBoxes boxes;
        RecordingWindow window;
        // The fifth field asks for the checksum list, written to the output folder under the
        // source's name plus .sha256. That folder is also the source's, so the names in the list
        // resolve after the cd below.
        ASSERT_EQ(SplitThreadProc({dir / c.name, dir.path().string(), 4, window.GetSafeHwnd(), true}), 0u);
        const std::string list = ReadFile(dir / (c.name + ".sha256"));
        EXPECT_TRUE(list.ends_with(c.lastLine)) << list;
        // The wildcard finds the list without its odd name having to be quoted for the shell, and
        // --strict makes a badly formed line count as a failure.
        EXPECT_EQ(Shell("cd '" + dir.path().string() + "' && sha256sum --strict --quiet -c *.sha256"), 0);
    }
}
#endif
