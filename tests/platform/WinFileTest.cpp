// What only the Windows file layer does: share modes against other programs,
// paths past 260 characters, names beyond ASCII, paths as Windows writes
// them, and pipes and devices.

#include "checksum/ChecksumJob.h"
#include "compare/CompareJob.h"
#include "core/PartNames.h"
#include "core/Protocol.h"
#include "join/JoinJob.h"
#include "join/PartSiblings.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "platform/win32/Unicode.h"
#include "platform/win32/Windows.h"
#include "split/SplitJob.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace testing_support;

namespace {

std::wstring Wide(const std::string& utf8)
{
    return FileSystemPath(utf8).wstring();
}

// The file's bytes, read by CFile itself, which takes any path.
std::string ReadThrough(const std::string& path)
{
    CFile file;
    // A failed open comes back as text that is no test's content, so the caller's comparison fails
    // and shows why.
    if (!file.Open(path, CFile::openReadExclusive))
        return "<cannot open>";
    std::string bytes(static_cast<std::size_t>(file.GetLength()), '\0');
    // Cut to the count that Read returned: a short read then gives a shorter string, not one
    // padded with zero bytes.
    bytes.resize(file.Read(bytes.data(), bytes.size()));
    return bytes;
}

void WriteThrough(const std::string& path, const std::string& bytes)
{
    CFile file;
    // A failed ASSERT leaves only this helper; the calling test runs on and fails again where it
    // reads the file.
    ASSERT_TRUE(file.Open(path, CFile::openCreateExclusive));
    file.Write(bytes.data(), bytes.size());
    file.Close();
}

// A symbolic link in dir, made by a Unix program as Wine starts one: on its
// own, with nothing to wait for but the file it makes once the link is there.
void MakeUnixLink(const TempDir& dir, const std::string& target, const std::string& name)
{
    // Held in a non-const string because CreateProcessW may write into the command line it is
    // given. The && makes the empty file linked appear only after ln has succeeded. Both names
    // stand between single quotes, so neither may contain one.
    std::wstring command = Widen("sh -c \"ln -s '" + target + "' '" + name + "' && : >linked\"");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // Z: is where Wine shows the root of the Unix file system. The new process starts in dir, so
    // the relative names of the link and of linked both land there.
    ASSERT_TRUE(::CreateProcessW(L"Z:\\bin\\sh", command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                 dir.path().wstring().c_str(), &startup, &process));
    // Closing these handles does not end the process; it only gives up this program's hold on it.
    for (const HANDLE handle : {process.hProcess, process.hThread}) {
        if (handle != nullptr)
            ::CloseHandle(handle);
    }
    ASSERT_TRUE(Eventually([&] { return Exists(dir / "linked"); }));
}

// Another program's open of the file, with the sharing it chooses.
HANDLE OpenAsAnotherProgram(const std::string& path, DWORD access, DWORD share)
{
    // OPEN_EXISTING makes this fail on a missing file instead of creating one. The caller closes
    // the handle.
    return ::CreateFileW(Wide(path).c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

TEST(WinFileTest, AnOpenAndAnotherProgramsOpenKeepEachOtherOut)
{
    TempDir dir;
    const std::string path = dir / "held";
    WriteFile(path, "precious");

    // Another program holds the file, sharing reads only: no open of this
    // program gets it, and a create does not empty it.
    const HANDLE other = OpenAsAnotherProgram(path, GENERIC_READ, FILE_SHARE_READ);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    // The create is the dangerous one of the two: had it emptied the file before noticing the
    // other program, the read after the loop would no longer find "precious".
    for (const unsigned flags : {CFile::openReadExclusive, CFile::openCreateExclusive}) {
        SCOPED_TRACE(flags);
        CFile file;
        CFileException error;
        EXPECT_FALSE(file.Open(path, flags, &error));
        EXPECT_EQ(error.GetReason(), "The file is in use");
        EXPECT_EQ(error.GetPath(), path);
    }
    ::CloseHandle(other);
    EXPECT_EQ(ReadFile(path), "precious");

    // This program holds it: another program cannot even read it.
    CFile held;
    ASSERT_TRUE(held.Open(path, CFile::openReadExclusive));
    // This open offers to share both reading and writing, so its own sharing does not stand in the
    // way of a holder that reads or writes.
    EXPECT_EQ(OpenAsAnotherProgram(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE), INVALID_HANDLE_VALUE);
    // Has to follow the failed open directly, since any later system call may replace the thread's
    // last error.
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
}

TEST(WinFileTest, PathsPastTwoHundredSixtyCharactersWorkInEveryJob)
{
    TempDir dir;
    std::string folder = dir.path().string();
    // Each pass adds 61 characters, a separator and 60 letters, so the path ends between 300 and
    // 360 long: from 50 it grows to 111, 172, 233, 294 and 355. Each single name stays well below
    // the 255 characters a file system allows.
    while (folder.size() < 300) {
        folder += "\\" + std::string(60, 'd');
        ASSERT_TRUE(::CreateDirectoryW((L"\\\\?\\" + Wide(folder)).c_str(), nullptr));
    }
    const std::string source = folder + "\\source.bin";
    const std::string bytes = RandomBytes(1000);
    WriteThrough(source, bytes);
    EXPECT_EQ(ReadThrough(source), bytes);

    ScriptedBoxes boxes;
    RecordingWindow window;
    // 1000 bytes in parts of 400 make three files of 400, 400 and 200 bytes, the three that the
    // join takes.
    EXPECT_EQ(SplitThreadProc({source, folder, 400, window.GetSafeHwnd()}), 0u);
    const std::string base = folder + "\\source.bin";
    // The destination ends in a forward slash and a name, and is read back below with a backslash:
    // both spellings must reach the same file, also at this length.
    EXPECT_EQ(JoinThreadProc({{PartPath(base, 1), PartPath(base, 2), PartPath(base, 3)}, folder + "/joined",
                              window.GetSafeHwnd()}),
              0u);
    EXPECT_EQ(ReadThrough(folder + "\\joined"), bytes);
    EXPECT_EQ(boxes.shown.back().text, "Succeed in joining the files!");
}

TEST(WinFileTest, ChecksOfANameTakeEveryFormOfAPath)
{
    TempDir dir;
    std::string folder = dir.path().string();
    while (folder.size() < 300) {
        folder += "\\" + std::string(60, 'd');
        ASSERT_TRUE(::CreateDirectoryW((L"\\\\?\\" + Wide(folder)).c_str(), nullptr));
    }
    // Different lengths, 5 and 3, so that the size checked below can only be that of the first
    // part.
    WriteThrough(folder + "\\m.0001", "12345");
    WriteThrough(folder + "\\m.0002", "123");
    std::string slashes = folder;
    std::replace(slashes.begin(), slashes.end(), '\\', '/');
    // Relative to the current folder, which is dir for the while.
    wchar_t current[MAX_PATH + 1] = {};
    // The current folder belongs to the whole process, so it is saved here and set back after the
    // loop. Windows does not remove a folder that is a process's current one, which would leave
    // dir behind.
    ASSERT_NE(::GetCurrentDirectoryW(MAX_PATH + 1, current), 0u);
    ASSERT_TRUE(::SetCurrentDirectoryW(dir.path().wstring().c_str()));
    const struct {
        const char* label;
        std::string folder;
    } kCases[] = {
        {"drive", folder},
        {"\\\\?\\", "\\\\?\\" + folder},
        {"forward slashes", slashes},
        {"relative", folder.substr(dir.path().string().size() + 1)},
    };
    // The names are appended with a backslash in every case, so the forward-slash case also covers
    // a path that mixes both separators.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(EntryAt(c.folder).kind, PathEntry::Folder);
        const PathEntry part = EntryAt(c.folder + "\\m.0001");
        EXPECT_EQ(part.kind, PathEntry::File);
        EXPECT_EQ(part.size, 5u);
        // No file has the bare name m, only its numbered parts: this is the name the joined file
        // would get.
        EXPECT_EQ(EntryAt(c.folder + "\\m").kind, PathEntry::Missing);
        EXPECT_TRUE(AnythingAt(c.folder + "\\m.0002"));
        EXPECT_FALSE(AnythingAt(c.folder + "\\m"));
        const std::string given = c.folder + "\\m.0002";
        const std::optional<PartSiblings> siblings = FindPartSiblings(given);
        ASSERT_TRUE(siblings.has_value());
        EXPECT_EQ(siblings->parts.size(), 2u);
        // Cutting the five characters of ".0002" leaves the given path up to m. The destination
        // must therefore keep the form the path came in, be it relative, prefixed or with forward
        // slashes.
        EXPECT_EQ(siblings->destination, given.substr(0, given.size() - 5));
    }
    ::SetCurrentDirectoryW(current);
}

TEST(WinFileTest, ADanglingLinkAtTheJoinedNameKeepsItTaken)
{
    TempDir dir;
    WriteFile(dir / "d.0001", "12");
    WriteFile(dir / "d.0002", "1");
    if (UnderWine()) {
        // Wine answers the call, but makes no link: a Unix program makes it.
        ASSERT_NO_FATAL_FAILURE(MakeUnixLink(dir, "gone", "d"));
    } else if (!::CreateSymbolicLinkW(Wide(dir / "d").c_str(), Wide(dir / "gone").c_str(),
                                      SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
        GTEST_SKIP() << "no symbolic link can be made here";
    }
    // The link's target does not exist, so a check that followed the link would call the name
    // free. The link itself occupies it.
    EXPECT_FALSE(FreeForNewFile(dir / "d"));
    const std::optional<PartSiblings> siblings = FindPartSiblings(dir / "d.0002");
    ASSERT_TRUE(siblings.has_value());
    EXPECT_EQ(siblings->parts.size(), 2u);
    // Both parts are still found, but no destination is offered, because the name they would join
    // to is taken.
    EXPECT_EQ(siblings->destination, "");
    // Looking at the names made nothing: not the link's target, and
    // nothing at a free name, which stays free.
    EXPECT_TRUE(FreeForNewFile(dir / "free"));
    EXPECT_FALSE(Exists(dir / "gone"));
    EXPECT_FALSE(Exists(dir / "free"));
}

TEST(WinFileTest, NamesBeyondAsciiReachTheSystemIntact)
{
    TempDir dir;
    const std::string name = "ünïcødé-файл-名前";
    const std::string path = dir / name;
    WriteThrough(path, "abc");
    // The system knows the file by its own wide name.
    EXPECT_NE(::GetFileAttributesW(Wide(path).c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / std::filesystem::path(Wide(name))));

    ScriptedBoxes boxes;
    RecordingWindow window;
    ChecksumThreadProc({path, window.GetSafeHwnd()});
    // The digest arrives only if the job could open the file by its name and read its three bytes.
    EXPECT_EQ(window.digest, "900150983CD24FB0D6963F7D28E17F72");

    CFile missing;
    CFileException error;
    EXPECT_FALSE(missing.Open(dir / (name + "-missing"), CFile::openReadExclusive, &error));
    // The path in the error must equal the UTF-8 text passed in, byte for byte, with nothing lost
    // on the way to the system and back.
    EXPECT_EQ(error.GetPath(), dir / (name + "-missing"));
    EXPECT_EQ(error.GetReason(), Reason(kNoSuchFile));
}

TEST(WinFileTest, EveryJobTakesFoldersAndFilesNamedInEveryScript)
{
    // Latin-1, Cyrillic, CJK, and beyond the 16-bit plane.
    constexpr const char* kNames[] = {"Zoë Müller", "Документы", "文件夹", "🎞️📁"};
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string folder = dir / name;
        const std::string partsFolder = dir / (std::string(name) + " parts");
        MakeFolder(folder);
        MakeFolder(partsFolder);
        const std::string source = folder + "\\" + name + ".txt";
        const std::string joined = folder + "\\" + name + " joined.txt";
        WriteFile(source, "abc");
        const std::string base = partsFolder + "\\" + name + ".txt";
        const std::vector<std::string> parts = {PartPath(base, 1), PartPath(base, 2), PartPath(base, 3)};

        ScriptedBoxes boxes;
        RecordingWindow window;
        // The output folder as the Split dialog hands it over, with its closing '\'.
        ASSERT_TRUE(IsFolder(partsFolder + "\\"));
        // A part size of 1 cuts the three bytes of "abc" into three files of one byte each,
        // matching the three paths in parts.
        EXPECT_EQ(SplitThreadProc({source, partsFolder + "\\", 1, window.GetSafeHwnd()}), 0u);
        EXPECT_EQ(ReadFile(parts[0]) + ReadFile(parts[1]) + ReadFile(parts[2]), "abc");
        EXPECT_EQ(JoinThreadProc({parts, joined, window.GetSafeHwnd()}), 0u);
        EXPECT_EQ(ReadFile(joined), "abc");
        // The results of the compare and of the checksum are judged by the boxes they show,
        // compared below.
        CompareThreadProc({source, joined, window.GetSafeHwnd()});
        ChecksumThreadProc({joined, window.GetSafeHwnd()});
        EXPECT_EQ(window.digest, "900150983CD24FB0D6963F7D28E17F72");

        std::vector<std::string> texts;
        for (const ScriptedBoxes::Box& box : boxes.shown)
            texts.push_back(box.text);
        // The boxes in the order of the calls: split and join each ask first and then report,
        // while compare and checksum only report. A failure in any job would change a text or the
        // count.
        EXPECT_EQ(texts, (std::vector<std::string>{SplitConfirmation(3).text, "Succeed in splitting the file!",
                                                   JoinConfirmation(3, 3).text, "Succeed in joining the files!",
                                                   "No difference is found between the files!",
                                                   "Succeed in calculating the checksum!"}));
    }
}

TEST(WinFileTest, PathsFromTheSystemKeepItsBackslashes)
{
    constexpr struct {
        const wchar_t* given;
        const char* kept;
    } kCases[] = {
        {L"C:\\data\\movie.avi", "C:\\data\\movie.avi"},
        {L"C:\\data/Zoë/", "C:\\data\\Zoë\\"},
        {L"\\\\server\\share\\文件", "\\\\server\\share\\文件"},
        {L"D:\\", "D:\\"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.kept);
        // Forward slashes become backslashes, a closing separator stays, and the wide text comes
        // out as UTF-8: C:\data/Zoë/ gives C:\data\Zoë\.
        EXPECT_EQ(ProgramPath(c.given), c.kept);
    }
}

TEST(WinFileTest, PipesDevicesAndFoldersAreRefusedAtOnce)
{
    TempDir dir;
    // Pipe names are shared by the whole machine; the process id keeps two runs at the same time
    // apart.
    const std::string pipe = "\\\\.\\pipe\\partwright-test-" + std::to_string(::GetCurrentProcessId());
    // A pipe with a free instance: an open would connect to it, not wait.
    const HANDLE server = ::CreateNamedPipeW(Wide(pipe).c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE,
                                             PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    // A pipe, the NUL device by its device path, NUL as a name inside a folder, and a plain
    // folder.
    const std::string odd[] = {pipe, "\\\\.\\NUL", dir / "NUL", dir.path().string()};
    for (const std::string& path : odd) {
        for (const unsigned flags : {CFile::openReadExclusive, CFile::openCreateExclusive}) {
            SCOPED_TRACE(path + (flags == CFile::openReadExclusive ? " to read" : " to create"));
            CFile file;
            CFileException error;
            EXPECT_FALSE(file.Open(path, flags, &error));
            // A refused open must also leave the object closed, not holding the pipe or device it
            // looked at.
            EXPECT_FALSE(file.IsOpen());
            EXPECT_EQ(error.GetReason(), "Not a regular file");
        }
    }
    ::CloseHandle(server);
}

TEST(WinFileTest, AReaderOfAFinishedPartDoesNotFailTheSplit)
{
    TempDir dir;
    // 25 bytes in parts of 10 make files of 10, 10 and 5 bytes.
    const std::string bytes = RandomBytes(25);
    WriteFile(dir / "src", bytes);
    ScriptedBoxes boxes;
    RecordingWindow window;
    // Starts as the invalid value, so the check after the split proves that the handler ran and
    // its open succeeded.
    HANDLE reader = INVALID_HANDLE_VALUE;
    // Part 1 is closed once part 2 is being written: an indexer opens it.
    window.onMessage = [&](const Message& m) {
        // 80 is the percentage after two parts, 20 of 25 bytes; the first part alone would give
        // 40. If the sizes above change, this number has to change with them.
        if (m.message == WM_OPERATION_PROGRESS && m.lParam == 80)
            reader = OpenAsAnotherProgram(PartPath(dir / "src", 1), GENERIC_READ, FILE_SHARE_READ);
    };
    // The reader stays open until the split has returned, so the rest of the job, its end
    // included, runs while another program holds part 1 and shares only reading.
    EXPECT_EQ(SplitThreadProc({dir / "src", dir.path().string(), 10, window.GetSafeHwnd()}), 0u);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    ::CloseHandle(reader);
    EXPECT_EQ(boxes.shown.back().text, "Succeed in splitting the file!");
    EXPECT_EQ(ReadFile(PartPath(dir / "src", 1)) + ReadFile(PartPath(dir / "src", 2)) + ReadFile(PartPath(dir / "src", 3)),
              bytes);
}

