// The list of a folder's files, as the system tools read it back, and the
// check of a list that reports the files it does not name.

#include "core/ChecksumList.h"
#include "core/FolderWalk.h"
#include "core/LargeFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

using namespace testing_support;

namespace {

constexpr std::size_t B = TRANSFER_BLOCK_SIZE;

// What one WriteDigests call returned, reported and sent, kept for the checks after its file is
// closed.
struct ListRun {
    OperationResult result;
    DigestListReport report;
    std::vector<std::string> protocol;
    // Every WM_OPERATION_FILE, as "index/count name".
    std::vector<std::string> files;
    // Copied before the list is closed; empty when the writing went well.
    std::optional<CFileException> error;
};

// Walks the folder and writes its list, named list, into it.
ListRun WriteList(const TempDir& dir, DigestAlgorithm algorithm, const std::string& list = "list",
                  const std::function<void(RecordingWindow&)>& prepare = {})
{
    // The walk comes first and is told to leave out the list's own path. A second run in the same
    // folder finds the earlier list there and must not hash it.
    FolderWalk walk;
    EXPECT_TRUE(WalkPaths({dir / ""}, dir / "", {dir / list}, walk));
    RecordingWindow window;
    // Begins as a failure, so a run that never sets the result is not taken for a success.
    ListRun run{OP_IO_FAILED, {}, {}, {}, {}};
    if (prepare)
        prepare(window);
    // prepare has run by now, so a handler it installed is kept here and called from the new one.
    // Setting it afterwards would replace the recording.
    const auto recorded = window.onMessage;
    window.onMessage = [&](const Message& m) {
        if (m.message == WM_OPERATION_FILE) {
            // wParam carries the address of a FileProgress. Its values are turned into text during
            // the callback, and no pointer to it is kept.
            const auto& progress = *reinterpret_cast<const FileProgress*>(m.wParam);
            run.files.push_back(std::to_string(progress.index) + "/" + std::to_string(progress.count) + " "
                                + progress.name);
        }
        if (recorded)
            recorded(m);
    };
    CLargeFile file;
    EXPECT_TRUE(file.Open(dir / list, CFile::openCreateExclusive));
    run.result = file.WriteDigests(window.GetSafeHwnd(), algorithm, walk, run.report);
    run.error = file.GetIoError();
    file.Close();
    run.protocol = window.Protocol();
    return run;
}

// Reads a list back through the program's own reader. A line that does not parse fails the test
// but does not end the reading, so the remaining entries can still be compared.
std::vector<ChecksumEntry> ReadList(const std::string& path)
{
    CFile file;
    EXPECT_TRUE(file.Open(path, CFile::openReadExclusive));
    std::vector<ChecksumEntry> entries;
    ChecksumListReader reader(file);
    for (ChecksumListReader::Line line; reader.Next(line);) {
        EXPECT_TRUE(line.entry) << "line " << line.number;
        if (line.entry)
            entries.push_back(*line.entry);
    }
    return entries;
}

std::string DigestOf(const std::string& bytes, DigestAlgorithm algorithm)
{
    CDigest digest(algorithm);
    unsigned char value[CDigest::kMaxDigestSize];
    // Final is reached just when Update succeeded, and value is read after both.
    EXPECT_TRUE(digest.Update(bytes.data(), bytes.size()) && digest.Final(value));
    return HexDigits(value, digest.Size(), false);
}

} // namespace

TEST(DigestListTest, TheSystemToolsAcceptTheListAndItReadsBack)
{
    struct File {
        const char* name;
        std::size_t size;
    };
    // The sizes cover an empty file, exact multiples of a block and a short rest. The names cover
    // a leading dash, which a tool could take for an option, a leading space, which could be lost
    // beside the separator, and letters outside ASCII.
    std::vector<File> files = {{"a.txt", 10},     {"sub/deep/b.bin", 3 * B + 7}, {"-dash", 0},
                               {" space", B},     {"sub/c", 2 * B},             {"ünïcødé", 100}};
#ifndef _WIN32
    // Names Windows does not allow. A backslash and the two line-ending characters would break the
    // line format if written as they are, and the byte FF is not valid in UTF-8.
    for (const File& awkward :
         {File{"back\\slash", 5}, File{"line\nbreak", 6}, File{"carriage\rreturn", 8}, File{"not \xff utf-8", 7}})
        files.push_back(awkward);
#endif
    for (const DigestAlgorithm algorithm : {DigestAlgorithm::MD5, DigestAlgorithm::SHA256}) {
        SCOPED_TRACE(NamesOf(algorithm).option);
        TempDir dir;
        MakeFolder(dir / "sub");
        MakeFolder(dir / "sub/deep");
        std::map<std::string, std::string> contents;
        // A new seed for each file, so a digest written beside the wrong name does not match.
        std::uint32_t seed = 1;
        for (const File& file : files)
            WriteFile(dir / file.name, contents[file.name] = RandomBytes(file.size, seed++));

        const ListRun run = WriteList(dir, algorithm);
        ASSERT_EQ(run.result, OP_SUCCESS);
        EXPECT_EQ(run.report.written, files.size());
        EXPECT_TRUE(run.report.unreadable.empty());
        ASSERT_FALSE(run.files.empty());
        // The last file is told, whatever came before it.
        EXPECT_EQ(run.files.back(), std::to_string(files.size()) + "/" + std::to_string(files.size()) + " ünïcødé");
        EXPECT_EQ(run.protocol.front(), "start");
        EXPECT_EQ(run.protocol.back(), "end");
        EXPECT_EQ(run.protocol[run.protocol.size() - 2], "100");

        // In the walk's order, byte by byte, each with its digest.
        const std::vector<ChecksumEntry> entries = ReadList(dir / "list");
        ASSERT_EQ(entries.size(), files.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            SCOPED_TRACE(entries[i].name);
            if (i > 0) {
                // Strictly less, which rules out a name listed twice as well as a wrong order.
                EXPECT_LT(entries[i - 1].name, entries[i].name);
            }
            // Checked before the lookup below, because operator[] would insert an empty entry for
            // an unknown name.
            ASSERT_EQ(contents.count(entries[i].name), 1u);
            EXPECT_EQ(entries[i].digest.digits, DigestOf(contents[entries[i].name], algorithm));
        }
#ifndef _WIN32
        const std::string tool = std::string(NamesOf(algorithm).option) + "sum";
        // The names are relative to the list's folder, hence the cd. With --strict a badly formed
        // line also makes the exit code nonzero.
        EXPECT_EQ(Shell("cd '" + dir.path().string() + "' && " + tool + " --strict --quiet -c list"), 0);
#endif
        // And the program's own check of it finds every file as it was.
        CLargeFile list;
        ASSERT_TRUE(list.Open(dir / "list", CFile::openReadExclusive));
        RecordingWindow window;
        ChecklistReport report;
        // The true also asks for files that no line names. An empty problem list therefore shows
        // that none was forgotten and that the list itself is not counted as one.
        EXPECT_EQ(list.CheckDigests(window.GetSafeHwnd(), report, true), OP_SUCCESS);
        EXPECT_EQ(report.matched, files.size());
        EXPECT_TRUE(report.problems.empty());
    }
}

TEST(DigestListTest, AFileThatCannotBeReadOrChangesGetsNoLineAndTheRestGoOn)
{
    TempDir dir;
    WriteFile(dir / "a", "a");
    WriteFile(dir / "grows", RandomBytes(3 * B));
    WriteFile(dir / "held", "held");
    WriteFile(dir / "z", "z");
    // Another opener holds one file; another file grows while its first read waits.
    CFile holder;
    // Stays open to the end of the test, so the run over the whole folder meets a file it cannot
    // open.
    ASSERT_TRUE(holder.Open(dir / "held", CFile::openReadExclusive));
#ifndef _WIN32
    // Windows lets no one write to a file held exclusively: there no file changes while it is hashed.
    {
        const std::string grows = dir / "grows";
        ScopedHeldCall held(FileCall::Read, 1);
        // Appends while the first read is known to be waiting, then lets it go on. The file thus
        // changes after it was opened and before it is read to its end, with no reliance on
        // timing.
        std::thread grower([&] {
            if (Eventually([] { return FileCallHeld(); })) {
                std::ofstream(FileSystemPath(grows), std::ios::binary | std::ios::app) << "more";
                held.Release();
            }
        });
        // The first read of the walk's one file, of more than a block: read ahead on a thread.
        FolderWalk walk;
        EXPECT_TRUE(WalkPaths({grows}, dir / "", {}, walk));
        RecordingWindow window;
        CLargeFile list;
        EXPECT_TRUE(list.Open(dir / "list", CFile::openCreateExclusive));
        DigestListReport report;
        // A file that changed is a matter for the report. The operation itself succeeds, with no
        // line written.
        EXPECT_EQ(list.WriteDigests(window.GetSafeHwnd(), DigestAlgorithm::SHA256, walk, report), OP_SUCCESS);
        list.Close();
        // The thread uses held and grows by reference, so it has to end before this scope does.
        grower.join();
        EXPECT_FALSE(held.TimedOut());
        EXPECT_EQ(report.written, 0u);
        ASSERT_EQ(report.unreadable.size(), 1u);
        EXPECT_EQ(report.unreadable[0].GetCause(), CFileException::changedError);
        EXPECT_EQ(report.unreadable[0].GetPath(), grows);
        EXPECT_EQ(ReadFile(dir / "list"), "");
        // Clears the call counting, so the run that follows starts without anything left from this
        // one.
        ResetFileCalls();
    }
#endif

    // A file held elsewhere is said with its path and why; the others have their lines.
    const ListRun rest = WriteList(dir, DigestAlgorithm::SHA256);
    EXPECT_EQ(rest.result, OP_SUCCESS);
    // The grown file has come to rest and gets its line now, along with a and z. Just the held one
    // is missing.
    EXPECT_EQ(rest.report.written, 3u);
    ASSERT_EQ(rest.report.unreadable.size(), 1u);
    EXPECT_EQ(rest.report.unreadable[0].GetPath(), dir / "held");
    EXPECT_EQ(rest.report.unreadable[0].GetReason(), CFileException::InUse(dir / "held").GetReason());
    std::vector<std::string> names;
    for (const ChecksumEntry& entry : ReadList(dir / "list"))
        names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "grows", "z"}));
}

TEST(DigestListTest, EveryNameOfAFileGetsItsLine)
{
    // Hard links: two workers meet one file under two names, and an open keeps out every other.
    TempDir dir;
    const std::string bytes = RandomBytes(8 * B);
    WriteFile(dir / "name0", bytes);
    std::string expected;
    for (int i = 0; i < 8; ++i) {
        const std::string name = "name" + std::to_string(i);
        if (i != 0)
            std::filesystem::create_hard_link(FileSystemPath(dir / "name0"), FileSystemPath(dir / name));
        // The list is built up in the order name0 to name7, which is also byte order, so the whole
        // file can be compared as one text.
        expected += ChecksumLine(DigestOf(bytes, DigestAlgorithm::SHA256), name);
    }
    const ListRun run = WriteList(dir, DigestAlgorithm::SHA256);
    EXPECT_EQ(run.result, OP_SUCCESS);
    EXPECT_TRUE(run.report.unreadable.empty());
    EXPECT_EQ(ReadFile(dir / "list"), expected);
}

// Every one of the eight files is larger than a single block, and the cancel comes at the first
// percentage, so files may be open on several workers when it is seen.
TEST(DigestListTest, ACancelEndsItAndLetsGoOfEveryFile)
{
    TempDir dir;
    for (int i = 0; i < 8; ++i)
        WriteFile(dir / ("f" + std::to_string(i)), RandomBytes(24 * B, static_cast<std::uint32_t>(i)));
    for (const bool threads : {true, false}) {
        SCOPED_TRACE(threads ? "on workers" : "on the operation's thread");
        // The second round takes the threads away, which sends the same work down the path without
        // workers.
        if (!threads)
            RefuseThreads();
        const ListRun run = WriteList(dir, DigestAlgorithm::SHA512, "list", [](RecordingWindow& window) {
            window.CancelOnProgress(0);
        });
        // Comes before the checks, so the refusal of threads does not outlast the run it was meant
        // for.
        ResetFileCalls();
        EXPECT_EQ(run.result, OP_CANCELLED);
        EXPECT_EQ(run.protocol.back(), "end");
        // Asked for at the first percentage, it comes before the last.
        EXPECT_EQ(std::find(run.protocol.begin(), run.protocol.end(), "100"), run.protocol.end());
        for (int i = 0; i < 8; ++i)
            EXPECT_TRUE(IsFree(dir / ("f" + std::to_string(i))));
    }
}

TEST(DigestListTest, AFullDiskStopsTheWritingAndSaysWhy)
{
    TempDir dir;
    // More lines than one write takes.
    for (int i = 0; i < 600; ++i)
        WriteFile(dir / (std::string(150, 'n') + std::to_string(i)), "x");
    // Each line has about 187 characters, 600 of them some 112 KB. The first write fails with more
    // lines still to come.
    ScopedFileFault fault(FileCall::Write, 1, kDiskFull);
    const ListRun run = WriteList(dir, DigestAlgorithm::MD5);
    EXPECT_EQ(run.result, OP_IO_FAILED);
    ASSERT_TRUE(run.error);
    EXPECT_EQ(run.error->GetCause(), CFileException::writeError);
    EXPECT_EQ(run.error->GetReason(), Reason(kDiskFull));
    // One call in all: after the failure no further write is tried.
    EXPECT_EQ(FileCallCount(FileCall::Write), 1);
    EXPECT_EQ(run.protocol.back(), "end");
}

#ifndef _WIN32
TEST(DigestListTest, AListOnARealFullDiskFailsWithTheSystemsReason)
{
    TempDir dir;
    const SmallFileSystem small("mount -t tmpfs -o size=64k tmpfs", dir / "small");
    // Mounting needs rights that not every machine grants, so the test is skipped with the reason
    // instead of failing.
    if (!small.problem.empty())
        GTEST_SKIP() << small.problem;
    // About 120 KB of lines, named from the list's folder on the small disk.
    MakeFolder(dir / "files");
    for (int i = 0; i < 600; ++i)
        WriteFile(dir / ("files/" + std::string(150, 'n') + std::to_string(i)), "x");
    FolderWalk walk;
    ASSERT_TRUE(WalkPaths({dir / "files"}, dir / "small", {}, walk));
    // The names are relative to the folder the list lies in. The files are in a sibling of small,
    // so each name first goes up one level.
    EXPECT_EQ(walk.files.front().name.substr(0, 9), "../files/");
    RecordingWindow window;
    CLargeFile list;
    ASSERT_TRUE(list.Open(dir / "small/list.md5", CFile::openCreateExclusive));
    DigestListReport report;
    EXPECT_EQ(list.WriteDigests(window.GetSafeHwnd(), DigestAlgorithm::MD5, walk, report), OP_IO_FAILED);
    ASSERT_TRUE(list.GetIoError());
    EXPECT_EQ(list.GetIoError()->GetPath(), dir / "small/list.md5");
    EXPECT_EQ(list.GetIoError()->GetReason(), Reason(kDiskFull));
    list.Abort();
}
#endif

TEST(DigestListTest, TheCheckReportsTheFilesNoLineNames)
{
    TempDir dir;
    MakeFolder(dir / "sub");
    // Each file contains its own name, so the digest of a name is the digest of that file.
    for (const char* name : {"a.txt", "sub/b.txt", "c.txt", "sub/d", "sub/x.md5", "other.md5", "SHA256SUMS"})
        WriteFile(dir / name, name);
    // The names are spelled differently from what a walk of the folder yields. The check has to
    // see that they mean the same files, or it would report a.txt and sub/b.txt as not listed.
    std::string lines = ChecksumLine(DigestOf("a.txt", DigestAlgorithm::SHA256), "./a.txt")
                      + ChecksumLine(DigestOf("sub/b.txt", DigestAlgorithm::SHA256), "sub//b.txt")
                      + ChecksumLine(DigestOf("gone", DigestAlgorithm::SHA256), "missing.txt");
    // As a Windows tool writes a name: the same file, on every system.
    lines += DigestOf("sub/b.txt", DigestAlgorithm::SHA256) + "  sub\\b.txt\n";
    std::uint64_t matched = 3;
#ifdef _WIN32
    // Windows takes a name in another case for the same file: it is listed.
    WriteFile(dir / "Upper.TXT", "Upper.TXT");
    lines += ChecksumLine(DigestOf("Upper.TXT", DigestAlgorithm::SHA256), "upper.txt");
    ++matched;
#endif
    WriteFile(dir / "list.sha256", lines);
    for (const bool unlisted : {false, true}) {
        SCOPED_TRACE(unlisted);
        CLargeFile list;
        ASSERT_TRUE(list.Open(dir / "list.sha256", CFile::openReadExclusive));
        RecordingWindow window;
        std::vector<std::string> told;
        window.onMessage = [&](const Message& m) {
            // The message is tested before file is dereferenced. In other messages wParam is no
            // FileProgress address, so the order of the two conditions matters.
            if (const auto* file = reinterpret_cast<const FileProgress*>(m.wParam);
                m.message == WM_OPERATION_FILE && file->index != 0)
                told.push_back(std::to_string(file->index) + "/" + std::to_string(file->count) + " " + file->name);
        };
        ChecklistReport report;
        ASSERT_EQ(list.CheckDigests(window.GetSafeHwnd(), report, unlisted), OP_SUCCESS);
        // The first line's file, and the last, of every line that names one.
        const std::string lines = std::to_string(matched + 1);
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.front(), "1/" + lines + " ./a.txt");
        EXPECT_EQ(told.back(), lines + "/" + lines + (matched == 3 ? " sub\\b.txt" : " upper.txt"));
        EXPECT_EQ(report.matched, matched);
        std::vector<std::string> problems;
        for (const ChecklistReport::Problem& problem : report.problems)
            problems.push_back(std::to_string(problem.kind) + " " + std::to_string(problem.line) + " " + problem.name);
        std::vector<std::string> expected{std::to_string(ChecklistReport::Missing) + " 3 missing.txt"};
        // Not expected here are other.md5, SHA256SUMS and the list itself, which lie in the list's
        // own folder and are lists by name. sub/x.md5 lies deeper and is reported. A file without
        // a line has line number 0.
        if (unlisted)
            for (const char* name : {"c.txt", "sub/d", "sub/x.md5"})
                expected.push_back(std::to_string(ChecklistReport::Unlisted) + " 0 " + name);
        EXPECT_EQ(problems, expected);
        EXPECT_EQ(report.counts[ChecklistReport::Unlisted], unlisted ? 3u : 0u);
    }
}
