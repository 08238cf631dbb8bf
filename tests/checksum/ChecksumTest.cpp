/*
 * Runs the digest engine in CLargeFile and the job around it, ChecksumThreadProc, and compares
 * what they hand back with known digests. The engine tests hash a text or an opened file and check
 * three things together: the digest in the caller's buffer, the return value and the order of the
 * messages a RecordingWindow received. The job tests add ScriptedBoxes, which records each message
 * box, so text, order and verdict can be compared as well. Files are created in a TempDir, and
 * read faults, held reads and cancels are set up before the call they are meant to hit.
 */
#include "checksum/ChecksumJob.h"
#include "core/BlockReader.h"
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
    // std::tolower is undefined for a negative value other than EOF, so the lambda takes each
    // character as unsigned char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

#ifdef _WIN32
// Windows has no md5sum: the file's bytes hashed in one piece, as a text, are
// the reference for the same bytes hashed block by block.
std::string Md5sum(const std::string& path)
{
    // The engine wants a window to send its messages to even here, where nobody looks at them.
    RecordingWindow window;
    CLargeFile unopened;
    char digest[33] = {};
    // The first false selects the text argument instead of the file, so the CLargeFile may stay
    // unopened. The second asks for lower-case digits, the form md5sum prints on the other
    // systems.
    unopened.CalculateMD5(window.GetSafeHwnd(), ReadFile(path), false, false, digest);
    return digest;
}
#else
std::string Md5sum(const std::string& path)
{
    // Stays empty when the command cannot be started or prints nothing, so a comparison with a
    // real digest then fails instead of passing by accident.
    std::string output;
    if (FILE* pipe = ::popen(("md5sum '" + path + "'").c_str(), "r")) {
        char line[128];
        // The line is the 32 digits followed by the file's name, and just the digits are kept. A
        // long path may be cut at 128 characters without harm, because it comes after them.
        if (std::fgets(line, sizeof line, pipe) != nullptr)
            output.assign(line, 32);
        ::pclose(pipe);
    }
    return output;
}
#endif

// Everything one run of CalculateMD5 leaves behind, copied out so that it can be checked after the
// window and the file are gone.
struct Md5Run {
    int result;
    std::string digest;
    std::vector<std::string> protocol;
    // How many polls CountPolls saw during the call: the table below expects one for each block
    // read, and none for an empty file.
    int polls;
};

// Hashes the whole file at path with upper-case digits. The callers' expectations on case,
// messages and polls rest on the two true arguments below.
Md5Run RunFile(const std::string& path)
{
    RecordingWindow window;
    CLargeFile file;
    EXPECT_TRUE(file.Open(path, CFile::openReadExclusive));
    // A marker that is no digest, so a run that never writes its output can be told from one that
    // empties it.
    char digest[33] = "untouched";
    // Neither of the engine's two results, 1 and 0, so a lambda that was never run shows up as a
    // failure.
    int result = -1;
    const int polls = CountPolls([&] { result = file.CalculateMD5(window.GetSafeHwnd(), "", true, true, digest); });
    return {result, digest, window.Protocol(), polls};
}

} // namespace

TEST(Md5EngineTest, TheTestSuiteOfRfc1321InBothCases)
{
    // The lengths matter as well as the texts. MD5 works on 64-byte blocks and appends one marker
    // byte and an 8-byte length: the 62-character text needs 62 + 1 + 8 = 71 bytes and spills its
    // padding into a second block, while the 80-character one already fills more than one block by
    // itself.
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
            // Left unopened on purpose: hashing a text must not need a file.
            CLargeFile unopened;
            char digest[33] = {};
            EXPECT_EQ(unopened.CalculateMD5(window.GetSafeHwnd(), c.text, false, upper, digest), 1);
            // The table holds lower-case digits. The upper-case expectation is made from them, so
            // both rounds check the same value.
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
    // The interesting sizes lie one byte either side of a full block, where a reader could drop
    // the last byte or ask for one block too many.
    constexpr std::size_t B = TRANSFER_BLOCK_SIZE;
    // Each block brings one percentage, rounded down, and one poll. With B + 1 bytes the first
    // block is just short of the whole and gives 99, the single byte left gives 100. In the
    // 1,000,000-byte row three full blocks give 32, 65 and 98 and the short fourth gives 100,
    // hence four polls. An empty file has no block, so neither a percentage nor a poll.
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
        // The size doubles as the seed, so each case has its own bytes.
        WriteFile(dir / "f", RandomBytes(c.size, static_cast<std::uint32_t>(c.size)));
        const Md5Run run = RunFile(dir / "f");
        EXPECT_EQ(run.result, 1);
        EXPECT_EQ(Lower(run.digest), Md5sum(dir / "f"));
        // Lower on the line above hides the case of the digits, so this checks separately that
        // upper case was delivered.
        EXPECT_EQ(run.digest.find_first_of("abcdef"), std::string::npos);
        EXPECT_EQ(run.protocol, c.protocol);
        EXPECT_EQ(run.polls, c.polls);
    }
}

// A cancel that arrives when just the short last block is left must still win over the finished
// digest.
TEST(Md5EngineTest, ACancelDuringTheLastShortBlockIsSeenAndLeavesTheOutput)
{
    TempDir dir;
    WriteFile(dir / "f", RandomBytes(TRANSFER_BLOCK_SIZE + 10));
    RecordingWindow window;
    // The file is one block and 10 bytes long, so 99 is reported after the first block and the
    // cancel is asked for with 10 bytes to go.
    window.CancelOnProgress(99);
    CLargeFile file;
    ASSERT_TRUE(file.Open(dir / "f", CFile::openReadExclusive));
    char digest[33] = "untouched";
    EXPECT_EQ(file.CalculateMD5(window.GetSafeHwnd(), "", true, true, digest), 0);
    // A cancel leaves the buffer alone, unlike a failed read, which empties it; the tests on
    // failed reads below expect an empty string in the same place.
    EXPECT_EQ(std::string(digest), "untouched");
    // The last block is still hashed and reported as 100. The return value of 0, not the messages,
    // tells the caller that there is no digest.
    EXPECT_EQ(window.Protocol(), (std::vector<std::string>{"start", "99", "100", "end"}));
}

#ifndef _WIN32
// Without the return value and the error this run would look like that of an empty file, whose
// messages are the same start and end.
TEST(Md5EngineTest, AFailedReadIsAFailureNotTheEndOfTheFile)
{
    // Reading this process's memory at offset 0 fails with EIO.
    RecordingWindow window;
    CLargeFile file;
    // Opening succeeds; it is the first read that fails. That makes the case one of reading and
    // not of opening.
    ASSERT_TRUE(file.Open("/proc/self/mem", CFile::openReadExclusive));
    char digest[33] = "untouched";
    EXPECT_EQ(file.CalculateMD5(window.GetSafeHwnd(), "", true, true, digest), 0);
    EXPECT_EQ(std::string(digest), "");
    EXPECT_EQ(window.Protocol(), (std::vector<std::string>{"start", "end"}));
    // Asserted and not just expected, because the next line dereferences the optional.
    ASSERT_TRUE(file.GetIoError().has_value());
    EXPECT_EQ(file.GetIoError()->GetCause(), CFileException::readError);
}
#endif

// The file holds one full block and 100 bytes. Two reads cover it, and the short second one
// already shows where the file ends.
TEST(Md5EngineTest, NoReadPastTheEndKeepsTheFileOnceTheDigestIsDone)
{
    TempDir dir;
    const std::string bytes = RandomBytes(TRANSFER_BLOCK_SIZE + 100);
    WriteFile(dir / "f", bytes);
    // The reads ahead stop at the short second block: a third would be held here.
    ScopedHeldCall held(FileCall::Read, 3, 2000);
    RecordingWindow window;
    char digest[33] = {};
    {
        // The inner scope destroys the file before the checks, so IsFree asks whether anything,
        // such as a read still under way, keeps it open after its owner has gone.
        CLargeFile file;
        ASSERT_TRUE(file.Open(dir / "f", CFile::openReadExclusive));
        EXPECT_EQ(file.CalculateMD5(window.GetSafeHwnd(), "", true, true, digest), 1);
    }
    // The held call is the third read. If it had been made it would have waited until its time ran
    // out.
    EXPECT_FALSE(held.TimedOut()) << "a read past the end was made";
    EXPECT_TRUE(IsFree(dir / "f"));
    EXPECT_EQ(Lower(digest), Md5sum(dir / "f"));
}

TEST(Md5EngineTest, AFileOpenedPartWayIsHashedFromThereToItsEnd)
{
    TempDir dir;
    const std::string bytes = RandomBytes(TRANSFER_BLOCK_SIZE + 100);
    WriteFile(dir / "f", bytes);
    // The reference is a second file holding the bytes from offset 1000 on, so the expected digest
    // comes from a plain whole-file hash.
    WriteFile(dir / "rest", bytes.substr(1000));
    RecordingWindow window;
    CLargeFile file;
    ASSERT_TRUE(file.Open(dir / "f", CFile::openReadExclusive));
    // The engine starts at the file's current position and does not rewind. What remains is 1000 -
    // 100 = 900 bytes less than one block.
    file.Seek(1000, CFile::begin);
    char digest[33] = {};
    EXPECT_EQ(file.CalculateMD5(window.GetSafeHwnd(), "", true, false, digest), 1);
    EXPECT_EQ(std::string(digest), Md5sum(dir / "rest"));
    // Just the finish is checked here; which percentages a part of a file gives is left open.
    EXPECT_EQ(window.Protocol().back(), "end");
}

// Whoever receives the finish may look at the buffer at once, so on a failure it has to be empty
// by then and not merely when the call returns.
TEST(Md5EngineTest, AFailureEmptiesTheOutputBeforeTheFinishIsSent)
{
    TempDir dir;
    // Three requests of the reading thread: the first fails, or the last.
    WriteFile(dir / "f", RandomBytes(2 * BlockReader::kBlocksPerRead * TRANSFER_BLOCK_SIZE + 5));
    // Two full requests and one for the last 5 bytes make three. Failing the first covers a run
    // with nothing hashed yet, failing the third one in which nearly all bytes went through.
    constexpr int kFailingReads[] = {1, 3};
    for (const int k : kFailingReads) {
        SCOPED_TRACE(k);
        RecordingWindow window;
        CLargeFile file;
        ASSERT_TRUE(file.Open(dir / "f", CFile::openReadExclusive));
        char digest[33] = "untouched";
        // Keeps this text if no finish arrives, so a missing message is not mistaken for an
        // emptied buffer.
        std::string atFinish = "no finish";
        // A WM_OPERATION_STATE with lParam 0 is the finish. The buffer is copied during the
        // callback, which shows it as the receiver would see it.
        window.onMessage = [&](const Message& m) {
            if (m.message == WM_OPERATION_STATE && m.lParam == 0)
                atFinish = digest;
        };
        // Declared inside the loop, so the fault ends with its round and cannot reach the next
        // file.
        ScopedFileFault fault(FileCall::Read, k, kIoError);
        EXPECT_EQ(file.CalculateMD5(window.GetSafeHwnd(), "", true, true, digest), 0);
        EXPECT_EQ(atFinish, "");
        EXPECT_EQ(std::string(digest), "");
        ASSERT_TRUE(file.GetIoError().has_value());
        EXPECT_EQ(file.GetIoError()->GetCause(), CFileException::readError);
    }
}

// Both recorders append to one vector, which turns the order of boxes and messages into something
// that can be compared.
TEST(ChecksumJobTest, TheDigestReachesTheDialogOnlyAfterTheSuccessBox)
{
    TempDir dir;
    WriteFile(dir / "empty", "");
    ScriptedBoxes boxes;
    RecordingWindow window;
    std::vector<std::string> events;
    boxes.onShow = [&](const ScriptedBoxes::Box& box) { events.push_back("box " + box.text); };
    // The job sends this message twice. With wParam 0 it says that the work is over; with another
    // wParam it hands over the outcome, which the window has stored in digest by the time the
    // callback runs.
    window.onMessage = [&](const Message& m) {
        if (m.message == WM_OPERATION_STATE && m.lParam == 0)
            events.push_back(m.wParam != 0 ? "digest " + window.digest : "finished");
    };
    // Called directly, so the job runs to its end on the test's own thread. The fields not given
    // keep their defaults, which here lead to an MD5 digest in upper case.
    ChecksumThreadProc({dir / "empty", window.GetSafeHwnd()});
    EXPECT_EQ(events, (std::vector<std::string>{"finished", "box Succeed in calculating the checksum!",
                                                "digest D41D8CD98F00B204E9800998ECF8427E"}));
    EXPECT_EQ(boxes.shown[0].caption, "Prompt");
}

TEST(ChecksumJobTest, FailuresAndCancelAreReported)
{
    TempDir dir;
    // Three blocks, so that the first progress message comes while there is still work left to
    // cancel.
    WriteFile(dir / "big", RandomBytes(3 * TRANSFER_BLOCK_SIZE));
    // The three ways to end without a digest differ in their box. A file that cannot be opened has
    // the caption Error and a reason, a read error has the caption Prompt and a reason, and a
    // cancel has Prompt and no reason, since nothing went wrong.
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
            // The cancel is a thread message. It goes to the queue of the thread that runs this
            // callback, which must be the one the job polls.
            if (c.cancel && m.message == WM_OPERATION_PROGRESS)
                PostThreadMessage(GetCurrentThreadId(), WM_OPERATION_CANCEL, 0, 0);
            // Checked on every message, so a nonzero wParam on a start or a progress message fails
            // as well.
            EXPECT_EQ(m.wParam, 0u) << "no digest may be handed over";
        };
        // Each progress message of a cancelled round posts another cancel. One left unread in the
        // queue would end the next case before it began.
        DrainThreadQueue();
        ChecksumThreadProc({c.path, window.GetSafeHwnd()});
        EXPECT_EQ(boxes.shown, std::vector<ScriptedBoxes::Box>{c.box});
    }
}

namespace {

// The digest of text, or of the file at path, in lower case.
std::string DigestOf(DigestAlgorithm algorithm, const std::string& text)
{
    RecordingWindow window;
    CLargeFile unopened;
    // Two digits for each byte of the longest digest and the closing NUL: the 64 bytes of SHA-512
    // take 129 characters.
    char digest[2 * CDigest::kMaxDigestSize + 1] = {};
    EXPECT_EQ(unopened.CalculateDigest(window.GetSafeHwnd(), algorithm, text, false, false, digest), 1);
    return digest;
}

} // namespace

TEST(DigestEngineTest, TheStandardTestVectorsOfEachAlgorithm)
{
    // 56 characters: with the marker byte and the 8-byte length that is 65, one more than a
    // 64-byte block holds, so SHA-1 and SHA-256 must pad into a second block.
    const std::string twoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    // The same for SHA-512, whose blocks have 128 bytes and whose length field has 16: 112 + 1 +
    // 16 = 129.
    const std::string twoLongBlocks = "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmno"
                                      "ijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";
    const struct {
        DigestAlgorithm algorithm;
        std::string text;
        const char* digest;
    } kVectors[] = {
        {DigestAlgorithm::MD5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {DigestAlgorithm::SHA1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {DigestAlgorithm::SHA1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {DigestAlgorithm::SHA1, twoBlocks, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {DigestAlgorithm::SHA256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {DigestAlgorithm::SHA256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {DigestAlgorithm::SHA256, twoBlocks, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {DigestAlgorithm::SHA512, "",
         "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
         "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
        {DigestAlgorithm::SHA512, "abc",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
         "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
        {DigestAlgorithm::SHA512, twoLongBlocks,
         "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
         "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
    };
    for (const auto& c : kVectors) {
        SCOPED_TRACE(std::string(NamesOf(c.algorithm).shown) + " of \"" + c.text + "\"");
        EXPECT_EQ(DigestOf(c.algorithm, c.text), c.digest);
    }
}

// The file takes two blocks, so the state of the digest has to survive from one update to the
// next. The same bytes hashed as one text must give the same value.
TEST(DigestEngineTest, AFileHashedBlockByBlockHasTheDigestOfItsBytes)
{
    TempDir dir;
    const std::string bytes = RandomBytes(TRANSFER_BLOCK_SIZE + 1000);
    WriteFile(dir / "f", bytes);
    // Goes through the program's own table, so an algorithm added there is tested here without a
    // change.
    for (const DigestAlgorithmNames& names : kDigestAlgorithms) {
        SCOPED_TRACE(names.shown);
        RecordingWindow window;
        CLargeFile file;
        ASSERT_TRUE(file.Open(dir / "f", CFile::openReadExclusive));
        char digest[2 * CDigest::kMaxDigestSize + 1] = {};
        EXPECT_EQ(file.CalculateDigest(window.GetSafeHwnd(), names.algorithm, "", true, true, digest), 1);
        EXPECT_EQ(Lower(digest), DigestOf(names.algorithm, bytes));
        EXPECT_EQ(window.Protocol(), (std::vector<std::string>{"start", "99", "100", "end"}));
#ifndef _WIN32
        std::string output;
        // The command is the option name with sum after it, as in sha256sum.
        if (FILE* pipe = ::popen((std::string(names.option) + "sum '" + (dir / "f") + "'").c_str(), "r")) {
            char line[256];
            if (std::fgets(line, sizeof line, pipe) != nullptr)
                output = line;
            ::pclose(pipe);
        }
        // The tool prints the file's name after the digest, so the comparison stops after two
        // digits for each byte, 64 for SHA-256. If the tool did not run, output is empty and this
        // fails.
        EXPECT_EQ(output.substr(0, 2 * DigestSize(names.algorithm)), Lower(digest));
#endif
    }
}

namespace {

// The boxes a checksum job shows, and the outcome it hands over.
struct JobRun {
    std::vector<ScriptedBoxes::Box> boxes;
    std::string digest;
    // The sentence on the expected digest alone, without the success line of the box. Empty when
    // nothing was compared.
    std::string verdict;
};

// Takes the inputs by value because it fills in the window itself; callers pass 0 in that place.
JobRun RunChecksumJob(ChecksumJobInputs inputs)
{
    ScriptedBoxes boxes;
    RecordingWindow window;
    inputs.hWnd = window.GetSafeHwnd();
    ChecksumThreadProc(inputs);
    return {boxes.shown, window.digest, window.verdict};
}

} // namespace

TEST(ChecksumJobTest, TheVerdictOnTheExpectedDigestIsSaidInWords)
{
    TempDir dir;
    WriteFile(dir / "abc", "abc");
    const std::string sha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    // Differs from the right digest in the first digit alone, so a mismatch cannot be put down to
    // length or format.
    const std::string other = "ca7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    WriteFile(dir / "good.sha256", "# sums\n" + other + "  other\nSHA256 (abc) = " + sha256 + "\n");
    WriteFile(dir / "bad.sha256", other + "  abc\n");
    WriteFile(dir / "broken.sha256", other + "  other\nnonsense\n" + sha256 + "  abc\n");
    WriteFile(dir / "none.sha256", other + "  other\n");
    WriteFile(dir / "CHECKSUM", "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\nSHA256 (abc) = " + sha256
                                    + "\n-----BEGIN PGP SIGNATURE-----\n\nxyz\n-----END PGP SIGNATURE-----\n");
    const std::string typed = "(as typed or pasted)";
    const std::string good = "(from line 3 of " + (dir / "good.sha256") + ")";
    const struct {
        const char* label;
        std::optional<ExpectedDigest> expected;
        std::string list;
        std::string box;
        std::string verdict;
    } kCases[] = {
        {"nothing expected", std::nullopt, "", "Succeed in calculating the checksum!", ""},
        {"a digest that matches", ExpectedDigest{DigestAlgorithm::SHA256, sha256}, "",
         "Succeed in calculating the checksum!\nThe SHA-256 checksum matches the expected digest " + typed + ".",
         "The SHA-256 checksum matches the expected digest " + typed + "."},
        {"a digest that does not", ExpectedDigest{DigestAlgorithm::SHA256, other}, "",
         "Succeed in calculating the checksum!\nThe SHA-256 checksum does NOT match the expected digest " + typed + ".",
         "The SHA-256 checksum does NOT match the expected digest " + typed + "."},
        {"the list's line matches", std::nullopt, dir / "good.sha256",
         "Succeed in calculating the checksum!\nThe SHA-256 checksum matches the expected digest " + good + ".",
         "The SHA-256 checksum matches the expected digest " + good + "."},
        {"the list's line does not", std::nullopt, dir / "bad.sha256",
         "Succeed in calculating the checksum!\nThe SHA-256 checksum does NOT match the expected digest (from line 1 of "
             + (dir / "bad.sha256") + ").",
         "The SHA-256 checksum does NOT match the expected digest (from line 1 of " + (dir / "bad.sha256") + ")."},
        {"a line that does not parse", std::nullopt, dir / "broken.sha256",
         "Line 2 of " + (dir / "broken.sha256") + " is not a checksum line.", ""},
        {"no line for the file", std::nullopt, dir / "none.sha256",
         "The checksum file " + (dir / "none.sha256") + " has no line for " + (dir / "abc") + ".", ""},
        {"a line of a signed list", std::nullopt, dir / "CHECKSUM",
         "Succeed in calculating the checksum!\nThe SHA-256 checksum matches the expected digest (from line 4 of "
             + (dir / "CHECKSUM") + ").\nThe checksum file is signed; its signature was not checked (gpg --verify checks it).",
         "The SHA-256 checksum matches the expected digest (from line 4 of " + (dir / "CHECKSUM") + ")."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        // MD5 is asked for in each case, yet the verdicts speak of SHA-256: the algorithm of the
        // expected digest goes before the one chosen.
        const JobRun run = RunChecksumJob({dir / "abc", 0, DigestAlgorithm::MD5, c.expected, c.list});
        ASSERT_EQ(run.boxes.size(), 1u);
        EXPECT_EQ(run.boxes[0].text, c.box);
        EXPECT_EQ(run.verdict, c.verdict);
        // A digest that does not match is still handed over, because the calculation itself
        // succeeded. It is missing just where the list could not be used.
        EXPECT_EQ(run.digest.empty(), c.box.find("Succeed") == std::string::npos);
    }
}

TEST(ChecksumJobTest, AListIsCheckedFileByFileAndReportedInOneBox)
{
    TempDir dir;
    MakeFolder(dir / "sub");
    MakeFolder(dir / "folder");
    WriteFile(dir / "abc", "abc");
    WriteFile(dir / "sub/empty", "");
    WriteFile(dir / "damaged", "abd");
    const std::string md5 = "900150983cd24fb0d6963f7d28e17f72";
    WriteFile(dir / "list.md5", md5 + "  abc\n"
                                    "d41d8cd98f00b204e9800998ecf8427e *sub/empty\n"
                                    + md5 + "  damaged\n"
                                    + md5 + "  missing\n"
                                    "not a checksum line\n"
                                    + md5 + "  folder\n"
                                    "SHA1 (abc) = a9993e364706816aba3e25717850c26c9cd0d89d\n");
    RecordingWindow window;
    ScriptedBoxes boxes;
    ChecksumThreadProc({dir / "list.md5", window.GetSafeHwnd(), DigestAlgorithm::MD5, std::nullopt, "", true});
    const std::string report = "3 of 6 files match.\n"
                               "Do NOT match: damaged\n"
                               "Missing: missing\n"
                               "Line 5 is not a checksum line.\n"
                               "Could not be read: folder";
    EXPECT_EQ(boxes.shown, (std::vector<ScriptedBoxes::Box>{{report, "Prompt", MB_ICONINFORMATION}}));
    // The window receives the first line of the report alone; the details stay in the box.
    EXPECT_EQ(window.verdict, "3 of 6 files match.");
    // One start, one progress bar over every file, rising to 100 (two files are
    // hashed at once, so which steps it shows on the way varies), one finish,
    // then the outcome handed over.
    std::vector<std::string> protocol = window.Protocol();
    // The start, the 100 and the two ends are the least there can be. The iterator arithmetic
    // below relies on it.
    ASSERT_GE(protocol.size(), 4u);
    EXPECT_EQ(protocol.front(), "start");
    // The finish and the handing over are the same message with a different wParam, so both are
    // recorded as end.
    EXPECT_EQ(std::vector(protocol.end() - 3, protocol.end()), (std::vector<std::string>{"100", "end", "end"}));
    // Index 0 is the start and the last two are the ends. What lies between must rise strictly, so
    // a percentage sent twice fails too.
    for (std::size_t i = 2; i + 2 < protocol.size(); ++i)
        EXPECT_LT(std::stoi(protocol[i - 1]), std::stoi(protocol[i]));
}

TEST(ChecksumJobTest, ListsAreCheckedAsTheyArePublished)
{
    TempDir dir;
    WriteFile(dir / "abc", "abc");
    WriteFile(dir / "empty", "");
    const std::string md5 = "900150983cd24fb0d6963f7d28e17f72";
    const std::string sha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    const std::string sha512 = "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                               "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f";
    const std::string signedNote = "\nThe checksum file is signed; its signature was not checked (gpg --verify checks it).";
    // Windows allows no control character in a name: such a name cannot be looked at, and is not
    // known to be missing.
#ifdef _WIN32
    const std::string absent = "Could not be read: ";
#else
    const std::string absent = "Missing: ";
#endif
    // Each row is one published form: a byte order mark with CRLF and a tab, blank lines, a signed
    // list, a list with a heading for each algorithm. In abc.DIGESTS both lines carry the same 128
    // digits, so just the heading above keeps the first from counting as a second SHA-512 match.
    // In names.txt the names hold control characters. The report shows them escaped, so a line
    // break in a name cannot begin a report line of its own.
    const struct {
        const char* name;
        std::string content;
        std::string box;
    } kCases[] = {
        {"SHA256SUMS", "\xEF\xBB\xBF" + sha256 + " abc\r\n\r\ne3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\tempty\r\n",
         "2 of 2 files match."},
        {"MD5SUMS", md5 + "  abc\n\n" + md5 + "  empty\n", "1 of 2 files match.\nDo NOT match: empty"},
        {"disk-x86_64-CHECKSUM",
         "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n# abc: 3 bytes\nSHA256 (abc) = " + sha256
             + "\n-----BEGIN PGP SIGNATURE-----\n\niQIzBAEBCAAdFiEE\n-----END PGP SIGNATURE-----\n",
         "1 of 1 files match." + signedNote},
        {"abc.DIGESTS", "# BLAKE2B HASH\n" + sha512 + "  abc\n# SHA512 HASH\n" + sha512 + "  abc\n",
         "1 of 1 files match.\nLines of an algorithm this program does not compute, not checked: 1."},
        {"sums.txt", "SHA256 (abc) = " + sha256 + "\n", "1 of 1 files match."},
        {"names.txt",
         "\\" + md5 + "  new\\nDo NOT match: abc\n" + md5 + "  esc\x1B[2J\n" + md5 + "  tab\tx\n",
         "0 of 3 files match.\n" + absent + "\\new\\nDo NOT match: abc\n" + absent + "\\esc\\x1B[2J\n" + absent
             + "\\tab\\tx"},
        // Any other file is hashed, as always.
        {"notes.txt", "not a checksum line\n" + sha256 + "  abc\n", "Succeed in calculating the checksum!"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / c.name, c.content);
        const JobRun run = RunChecksumJob({dir / c.name, 0, DigestAlgorithm::MD5, std::nullopt, "", true});
        ASSERT_EQ(run.boxes.size(), 1u);
        EXPECT_EQ(run.boxes[0].text, c.box);
        // The verdict is the first line of the box. Where there is no line break, find gives npos
        // and substr takes the whole text.
        EXPECT_EQ(run.verdict, c.box.starts_with("Succeed") ? "" : c.box.substr(0, c.box.find('\n')));
        EXPECT_EQ(run.digest.empty(), !c.box.starts_with("Succeed"));
    }
}

// The list is written inside the folder it describes, so it must leave itself out, and nobody may
// find a half-written one under the final name.
TEST(ChecksumJobTest, AFolderIsWrittenIntoAListUnderItsOwnNameOnlyOnceComplete)
{
    TempDir dir;
    MakeFolder(dir / "data");
    MakeFolder(dir / "data/sub");
    WriteFile(dir / "data/abc", "abc");
    WriteFile(dir / "data/sub/empty", "");
    WriteFile(dir / "data/sub/big", RandomBytes(8 * TRANSFER_BLOCK_SIZE));
    const std::string list = dir / "data/data.md5";
    // Somebody's own file of the name a list is first written under: the job writes beside it.
    WriteFile(dir / "data/data.md5.partial", "kept");
    // The cancelled round goes first: its check that no list exists would fail once the other
    // round had made one.
    for (const bool cancelled : {true, false}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "done");
        ScriptedBoxes boxes;
        RecordingWindow window;
        if (cancelled)
            window.CancelOnProgress();
        ChecksumJobInputs inputs{dir / "data", window.GetSafeHwnd(), DigestAlgorithm::MD5};
        inputs.paths = {dir / "data"};
        inputs.strList = list;
        // The thread's exit code is 1 after a cancel and 0 once the list is complete.
        EXPECT_EQ(ChecksumThreadProc(inputs), cancelled ? 1u : 0u);
        EXPECT_EQ(ReadFile(list + ".partial"), "kept");
        // The name beside the taken one. It must be gone after both rounds, removed by the cancel
        // or moved to the final name.
        EXPECT_FALSE(Exists(list + ".partial2"));
        if (cancelled) {
            EXPECT_EQ(boxes.shown, (std::vector<ScriptedBoxes::Box>{
                                       {"Fail to calculate the checksum!", "Prompt", MB_ICONINFORMATION}}));
            EXPECT_FALSE(Exists(list));
            continue;
        }
        // The four are abc, big, empty and the foreign .partial file, which is listed like any
        // other file in the folder.
        const std::string written = "4 files were written into the checksum list " + list + ".";
        EXPECT_EQ(boxes.shown, (std::vector<ScriptedBoxes::Box>{{written, "Prompt", MB_ICONINFORMATION}}));
        EXPECT_EQ(window.verdict, written);
        // '/' between folders on every system, as the system tools read it back.
        EXPECT_EQ(ReadFile(list), "900150983cd24fb0d6963f7d28e17f72  abc\n" + Lower(Md5sum(dir / "data/data.md5.partial"))
                                      + "  data.md5.partial\n" + Lower(Md5sum(dir / "data/sub/big"))
                                      + "  sub/big\nd41d8cd98f00b204e9800998ecf8427e  sub/empty\n");
    }
}
