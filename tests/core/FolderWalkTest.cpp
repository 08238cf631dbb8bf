/*
 * Builds small folder trees and checks what the walk makes of them: the names and their order,
 * sizes, skipped items, excluded paths, the progress callback and folders that cannot be listed.
 * The main test is a table whose rows are made on disk by Make, walked by WalkPaths and compared
 * through NamesOf. Smaller tests cover the folder common to several paths and the listing of a
 * single folder. Each test, and each row of the table, works in a temporary folder of its own, so
 * nothing left by one is seen by another.
 */
#include "core/FolderWalk.h"
#include "platform/Path.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace testing_support;

namespace {

// The links and the FIFO are there to be skipped: the walk counts them but gives no name for them.
enum class Made { File, Folder, FileLink, FolderLink, Dangling, Fifo };

// Nodes are made in the order of their row, so a folder is listed ahead of the files in it.
struct Node {
    Made kind;
    const char* path;
    // For a link: what it leads to, relative to its folder.
    const char* target = "";
};

// Keeps the walk's own order, so comparing the result checks the sorting as well as the names.
std::vector<std::string> NamesOf(const FolderWalk& walk)
{
    std::vector<std::string> names;
    for (const WalkedFile& file : walk.files)
        names.push_back(file.name);
    return names;
}

void Make(const TempDir& dir, const Node& node)
{
    const std::string path = dir / node.path;
    switch (node.kind) {
    case Made::File:
        // A size of its own for each file: the walk's sizes are checked too.
        WriteFile(path, std::string(std::strlen(node.path), 'x'));
        break;
    case Made::Folder:
        // Makes the parents too, so "a/b/c" needs a single node.
        std::filesystem::create_directories(FileSystemPath(path));
        break;
    case Made::FileLink:
    case Made::Dangling:
        // The target is passed as written, not joined to the test's folder, so the link resolves
        // from the folder it lies in. Nothing is called "nowhere", which leaves that link
        // dangling.
        std::filesystem::create_symlink(FileSystemPath(node.target), FileSystemPath(path));
        break;
    case Made::FolderLink:
        // Windows keeps links to folders apart from links to files, so they need a call of their
        // own.
        std::filesystem::create_directory_symlink(FileSystemPath(node.target), FileSystemPath(path));
        break;
    case Made::Fifo:
#ifndef _WIN32
        // Nothing is made on Windows; the row with a FIFO is skipped there.
        MakeFifo(path);
#endif
        break;
    }
}

} // namespace

TEST(FolderWalkTest, EveryRegularFileBelowInByteOrder)
{
    const struct {
        const char* label;
        std::vector<Node> nodes;
        // Relative to the test's folder, as is the base; "" for the folder itself.
        std::vector<const char*> walked;
        // Names are given relative to this folder and may climb out of it: with the base "sub",
        // other/f.txt becomes "../other/f.txt". In that row sub/in/x is reached through "sub" and
        // also given by itself, and must appear once, as "in/x".
        const char* base;
        std::vector<std::string> names;
        // Items passed over because they are neither a regular file nor a folder. The row of links
        // has four: to-real, to-sub, dangling and fifo. A link named as a path to walk is counted
        // in the same way.
        std::uint64_t skipped;
        // Set for rows that need links, a FIFO or names that Windows does not allow, such as one
        // with a line break.
        bool posixOnly;
    } kCases[] = {
        {"nested and empty folders",
         {{Made::Folder, "a/b/c"}, {Made::File, "a/b/c/deep.txt"}, {Made::Folder, "a/empty"}, {Made::File, "a/x"},
          {Made::File, "top.txt"}, {Made::Folder, "z"}},
         {""}, "", {"a/b/c/deep.txt", "a/x", "top.txt"}, 0, false},
        // '/' sorts after '-' and '.' and before '0': the order is of whole names, not folder by folder.
        {"byte order of whole names",
         {{Made::Folder, "a"}, {Made::File, "a/b"}, {Made::File, "a-b"}, {Made::File, "a.b"}, {Made::File, "a0"},
          {Made::File, "B"}, {Made::File, "\xc3\xa9"}, {Made::File, " space"}, {Made::File, "-dash"}},
         {""}, "", {" space", "-dash", "B", "a-b", "a.b", "a/b", "a0", "\xc3\xa9"}, 0, false},
        {"names as the system gives them",
         {{Made::File, "back\\slash"}, {Made::File, "line\nbreak"}, {Made::File, "carriage\rreturn"},
          {Made::File, "not \xff\xfe utf-8"}, {Made::File, "tab\there"}},
         {""}, "", {"back\\slash", "carriage\rreturn", "line\nbreak", "not \xff\xfe utf-8", "tab\there"}, 0, true},
        {"links and a FIFO skipped, never followed",
         {{Made::File, "real"}, {Made::Folder, "sub"}, {Made::File, "sub/f"}, {Made::FileLink, "to-real", "real"},
          {Made::FolderLink, "to-sub", "sub"}, {Made::Dangling, "dangling", "nowhere"}, {Made::Fifo, "fifo"}},
         {""}, "", {"real", "sub/f"}, 4, true},
        {"a link given by name is not followed",
         {{Made::Folder, "sub"}, {Made::File, "sub/f"}, {Made::FolderLink, "to-sub", "sub"}},
         {"to-sub"}, "", {}, 1, true},
        {"one file alone",
         {{Made::File, "only.txt"}, {Made::File, "other.txt"}}, {"only.txt"}, "", {"only.txt"}, 0, false},
        {"files outside the base, and a file given twice",
         {{Made::Folder, "sub/in"}, {Made::File, "sub/in/x"}, {Made::Folder, "other"}, {Made::File, "other/f.txt"}},
         {"sub", "other/f.txt", "sub/in/x"}, "sub", {"../other/f.txt", "in/x"}, 0, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
#ifdef _WIN32
        if (c.posixOnly)
            continue;
#endif
        TempDir dir;
        for (const Node& node : c.nodes)
            Make(dir, node);
        std::vector<std::string> paths;
        for (const char* walked : c.walked)
            paths.push_back(dir / walked);
        FolderWalk walk;
        ASSERT_TRUE(WalkPaths(paths, dir / c.base, {}, walk));
        EXPECT_EQ(NamesOf(walk), c.names);
        EXPECT_EQ(walk.skipped, c.skipped);
        EXPECT_TRUE(walk.unreadable.empty());
        // Added up from the files given, to hold against the walk's own sum. In the first row that
        // is 14 + 3 + 7 = 24 bytes, as each file is as long as its path in the table.
        std::uint64_t total = 0;
        for (const WalkedFile& file : walk.files) {
            // Each file's size is counted, and its path leads to it.
            const std::string path = WalkedPath(walk, file);
            EXPECT_EQ(file.size, ReadFile(path).size()) << path;
            total += file.size;
        }
        EXPECT_EQ(walk.totalBytes, total);
    }
}

TEST(FolderWalkTest, TheListBeingWrittenIsNeverTaken)
{
    TempDir dir;
    MakeFolder(dir / "sub");
    WriteFile(dir / "a.txt", "a");
    WriteFile(dir / "list.sha256", "");
    WriteFile(dir / "list.sha256.partial", "");
    WriteFile(dir / "sub/list.sha256", "");
    // The list under another spelling of its path, and its temporary name before it exists elsewhere.
    const std::vector<std::string> excluded{dir / "sub/../list.sha256", dir / "list.sha256.partial"};
    FolderWalk walk;
    ASSERT_TRUE(WalkPaths({dir / ""}, dir / "", excluded, walk));
    // Exclusion goes by the file a path leads to, not by its last component: the list in the top
    // folder is left out though it was spelled through "sub/..", while the file of the same name
    // in sub stays.
    EXPECT_EQ(NamesOf(walk), (std::vector<std::string>{"a.txt", "sub/list.sha256"}));
}

TEST(FolderWalkTest, CountedNowAndThenAndAtTheEndAndMayStopIt)
{
    TempDir dir;
    for (const char* name : {"a", "b", "c"})
        WriteFile(dir / name, name);
    for (const bool goOn : {true, false}) {
        SCOPED_TRACE(goOn);
        std::vector<std::uint64_t> counts;
        FolderWalk walk;
        // The callback's answer decides the result: false stops the walk, and WalkPaths then
        // returns false as well.
        EXPECT_EQ(WalkPaths({dir / ""}, dir / "", {}, walk,
                            [&](std::uint64_t files) {
                                counts.push_back(files);
                                return goOn;
                            }),
                  goOn);
        ASSERT_FALSE(counts.empty());
        // The last count is 3 in both runs, so a refusal that comes when the files are already
        // counted still makes the walk report that it was stopped.
        EXPECT_EQ(counts.back(), 3u);
    }
}

TEST(FolderWalkTest, CommonFolderHoldsEveryPath)
{
    TempDir dir;
    MakeFolder(dir / "a");
    MakeFolder(dir / "a/b");
    WriteFile(dir / "a/b/f", "f");
    WriteFile(dir / "a/g", "g");
    const std::u8string whole = dir.path().u8string();
    // In C++20 u8string gives char8_t, which does not convert to std::string, so the bytes are
    // copied over one by one.
    const std::string root(whole.begin(), whole.end());
    const auto same = [](const std::string& a, const std::string& b) {
        // Compares the folders on disk and not their spelling. It throws if neither path exists,
        // so the tree has to be made first.
        return std::filesystem::equivalent(FileSystemPath(a), FileSystemPath(b));
    };
    EXPECT_TRUE(same(CommonFolder({dir / "a/b"}), dir / "a/b"));
    EXPECT_TRUE(same(CommonFolder({dir / "a/b/f"}), dir / "a/b"));
    EXPECT_TRUE(same(CommonFolder({dir / "a/b/f", dir / "a/g"}), dir / "a"));
    // A folder given alone is its own common folder, but among several it counts as an item inside
    // its parent: a/b and a share the root, not a.
    EXPECT_TRUE(same(CommonFolder({dir / "a/b", dir / "a"}), root));
}

TEST(FolderWalkTest, ListFolderSaysWhatEachNameIsAndWhyItCannot)
{
    TempDir dir;
    MakeFolder(dir / "sub");
    WriteFile(dir / "five", "12345");
    std::vector<FolderItem> items = ListFolder(dir / "");
    // The checks below go by index, and a directory is not read in any fixed order.
    std::sort(items.begin(), items.end(), [](const FolderItem& a, const FolderItem& b) { return a.name < b.name; });
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, "five");
    EXPECT_EQ(items[0].kind, FolderItem::File);
    EXPECT_EQ(items[0].size, 5u);
    EXPECT_EQ(items[1].name, "sub");
    EXPECT_EQ(items[1].kind, FolderItem::Folder);
    try {
        ListFolder(dir / "missing");
        // Reached only if ListFolder did not throw. An exception of another type is not caught
        // here and fails the test through the framework.
        ADD_FAILURE() << "a missing folder was listed";
    } catch (const CFileException& error) {
        EXPECT_EQ(error.GetCause(), CFileException::openError);
        EXPECT_EQ(error.GetPath(), dir / "missing");
        EXPECT_EQ(error.GetReason(), Reason(kNoSuchFolder));
    }
}

#ifndef _WIN32
// Root reads every folder: the walk runs in a child as a user without
// special rights, and hands back its names and the folders it could not list.
TEST(FolderWalkTest, AFolderThatCannotBeListedIsReportedAndTheRestGoOn)
{
    TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    for (const char* folder : {"a", "locked", "z"})
        MakeFolder(dir / folder);
    WriteFile(dir / "a/f", "f");
    // Written while the folder is still open; once its mode is 0, an owner who is not root could
    // not add a file to it.
    WriteFile(dir / "locked/hidden", "h");
    WriteFile(dir / "z/g", "g");
    ::chmod((dir / "locked").c_str(), 0);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        // The group goes first: once the user is changed, the process no longer has the right to
        // change its group. A run that does not start as root keeps its user.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        FolderWalk walk;
        WalkPaths({dir / ""}, dir / "", {}, walk);
        std::string text;
        for (const WalkedFile& file : walk.files)
            text += file.name + "\n";
        for (const CFileException& error : walk.unreadable)
            text += error.GetPath() + ": " + error.GetReason() + "\n";
        // The child reports through the pipe and its exit status, as a failed expectation in its
        // copy of the test would not reach the parent. _exit runs no destructors, so the child
        // does not clean up the temporary folder that the parent still uses.
        const bool written = ::write(pipeFds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(written ? 0 : 3);
    }
    ::close(pipeFds[1]);
    std::string text;
    char buffer[256];
    // Reads until the child's end of the pipe is closed, which is seen only because the parent has
    // closed its own writing end. The reading comes before waitpid, since a child blocked on a
    // full pipe would never exit.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Checked ahead of the text, so a child that could not change its user or write its report is
    // not mistaken for a wrong walk.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // z/g comes after the locked folder in order, so its presence shows that the walk went on;
    // locked/hidden must not appear.
    EXPECT_EQ(text, "a/f\nz/g\n" + (dir / "locked") + ": " + Reason(kAccessDenied) + "\n");
}
#endif
