// Names a shell or a careless parser would trip on, and files the person may
// not read or write: each job either works or says exactly what failed.

#include "checksum/ChecksumJob.h"
#include "compare/CompareJob.h"
#include "core/PartNames.h"
#include "join/JoinJob.h"
#include "split/SplitJob.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

using namespace testing_support;

namespace {

using Boxes = std::vector<ScriptedBoxes::Box>;

// Runs a job in a child process as a user without special rights (root ignores
// permission bits) and returns the text of the last box it showed.
std::string LastBoxUnprivileged(const std::function<void(HWND)>& job)
{
    // The boxes and the window are made inside the lambda so that they live in the process that
    // runs the job; the returned string is what comes back to the test. A job that showed no box
    // gives an empty string, which equals none of the texts expected here.
    return RunUnprivileged([&] {
        ScriptedBoxes boxes;
        RecordingWindow window;
        job(window.GetSafeHwnd());
        return boxes.shown.empty() ? std::string() : boxes.shown.back().text;
    });
}

} // namespace

// Sends each name through split, join, compare and checksum in that order, each of the first three
// working on what the one before it left. The text of the last box tells how a job ended.
TEST(HostilePathTest, AwkwardNamesWorkInEveryJob)
{
    // Spaces, letters outside ASCII, a line break, a dash that looks like an option, and shell
    // substitutions with quotes. The last name fills the 255 bytes that common Linux file systems
    // allow for one name.
    const std::string names[] = {
        "with spaces .bin", "ünïcødé-файл-名前", "new\nline", "-leading-dash", "$(touch pwned) `x` 'q' \"d\"",
        std::string(255, 'n'),
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size() > 40 ? name.substr(0, 40) + "..." : name);
        TempDir dir;
        const std::string bytes = RandomBytes(1000);
        const std::string path = dir / name;
        WriteFile(path, bytes);
        // At most 200 bytes of the name and the four of "-out" make 204, so that the folder can be
        // made even for the 255-byte name. The other names are shorter than 200 bytes and are
        // taken whole.
        const std::string folder = dir / (name.substr(0, 200) + "-out");
        std::filesystem::create_directory(folder);
        ScriptedBoxes boxes;
        RecordingWindow window;

        // Part names add five characters: a 255-byte name cannot have any.
        const bool partsFit = name.size() + 5 <= 255;
        // 1000 bytes in parts of 400 make three parts, of 400, 400 and 200 bytes: the three that
        // the join below is given.
        SplitThreadProc({path, folder, 400, window.GetSafeHwnd()});
        EXPECT_EQ(boxes.shown.back().text,
                  partsFit ? "Succeed in splitting the file!"
                           : FileFailure("Fail to create the file", PartPath(folder + "/" + name, 1),
                                         "File name too long"));
        // The joined file gets the source's own name in the other folder, so the awkward name is
        // tried as a destination too. It does not clash with the parts, whose names carry a number
        // at the end.
        if (partsFit) {
            const std::string base = folder + "/" + name;
            JoinThreadProc({{PartPath(base, 1), PartPath(base, 2), PartPath(base, 3)}, folder + "/" + name,
                            window.GetSafeHwnd()});
            EXPECT_EQ(boxes.shown.back().text, "Succeed in joining the files!");
            EXPECT_EQ(ReadFile(folder + "/" + name), bytes);
            CompareThreadProc({path, folder + "/" + name, window.GetSafeHwnd()});
            EXPECT_EQ(boxes.shown.back().text, "No difference is found between the files!");
        }
        // Runs for the 255-byte name too: a checksum reads the file under the name it already has
        // and needs no longer one.
        ChecksumThreadProc({path, window.GetSafeHwnd()});
        EXPECT_EQ(boxes.shown.back().text, "Succeed in calculating the checksum!");
        // A shell given the name with the substitution in it would run its touch command. The file
        // would then appear in the working folder or the scratch folder, so both are looked at.
        EXPECT_FALSE(Exists(dir / "pwned"));
        EXPECT_FALSE(Exists("pwned"));
    }
}

// Each case breaks one permission or one path and expects the box to name the file at fault and
// the system's reason, not just that the job failed.
TEST(HostilePathTest, FilesThePersonMayNotUseAreReported)
{
    TempDir dir;
    // The child runs as another user and must be able to enter and write to this folder. Otherwise
    // the cases would fail at the folder itself and not at the file each is about.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    WriteFile(dir / "readable", "some bytes");
    WriteFile(dir / "unreadable", "secret");
    std::filesystem::permissions(dir / "unreadable", std::filesystem::perms::none);
    std::filesystem::create_directory(dir / "read-only");
    // Without the write bits no file can be created in the folder, while the execute bits still
    // let a path through it be followed. The bits for others are set because the child need not be
    // the folder's owner.
    std::filesystem::permissions(dir / "read-only",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec
                                     | std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    // The jobs hold dir by reference and run while it still exists. The expected texts are built
    // here, in the parent, from the same paths.
    const struct {
        const char* label;
        std::function<void(HWND)> job;
        std::string text;
    } kCases[] = {
        {"split into a folder without write permission",
         [&](HWND h) { SplitThreadProc({dir / "readable", dir / "read-only", 4, h}); },
         FileFailure("Fail to create the file", dir / "read-only/readable.0001", "Permission denied")},
        {"split of an unreadable source", [&](HWND h) { SplitThreadProc({dir / "unreadable", dir.path().string(), 4, h}); },
         FileFailure("Fail to open the source file!", dir / "unreadable", "Permission denied")},
        {"split into a missing folder", [&](HWND h) { SplitThreadProc({dir / "readable", dir / "missing", 4, h}); },
         FileFailure("Fail to create the file", dir / "missing/readable.0001", "No such file or directory")},
        {"join of an unreadable source",
         [&](HWND h) { JoinThreadProc({{dir / "readable", dir / "unreadable"}, dir / "joined", h}); },
         "Fail to open file " + (dir / "unreadable") + "!\nPermission denied"},
        {"join into a missing folder", [&](HWND h) { JoinThreadProc({{dir / "readable"}, dir / "missing/joined", h}); },
         FileFailure("Fail to open the destination file!", dir / "missing/joined", "No such file or directory")},
        {"join into a folder without write permission",
         [&](HWND h) { JoinThreadProc({{dir / "readable"}, dir / "read-only/joined", h}); },
         FileFailure("Fail to open the destination file!", dir / "read-only/joined", "Permission denied")},
        {"compare with an unreadable file",
         [&](HWND h) { CompareThreadProc({dir / "readable", dir / "unreadable", h}); },
         FileFailure("Fail to open the file!", dir / "unreadable", "Permission denied")},
        {"checksum of an unreadable file", [&](HWND h) { ChecksumThreadProc({dir / "unreadable", h}); },
         FileFailure("Fail to open the file!", dir / "unreadable", "Permission denied")},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(LastBoxUnprivileged(c.job), c.text);
    }
    // A job that was refused must leave nothing behind: no file in the read-only folder, and no
    // folder made to stand in for the missing one.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "read-only"));
    EXPECT_FALSE(Exists(dir / "missing"));
    // The owner needs write permission again before anything could be removed from the folder.
    std::filesystem::permissions(dir / "read-only", std::filesystem::perms::owner_all);
}

// Write and execute without read lets a file be created by its name while listing the folder
// fails. A job that listed its destination first would be refused here.
TEST(HostilePathTest, AFolderThatMayBeWrittenButNotListedTakesPartsAndAJoinedFile)
{
    TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    const std::string bytes = RandomBytes(10);
    WriteFile(dir / "src", bytes);
    std::filesystem::permissions(dir / "src", std::filesystem::perms::all);
    std::filesystem::create_directory(dir / "drop");
    const auto writeOnly = std::filesystem::perms::owner_write | std::filesystem::perms::owner_exec
        | std::filesystem::perms::group_write | std::filesystem::perms::group_exec
        | std::filesystem::perms::others_write | std::filesystem::perms::others_exec;
    std::filesystem::permissions(dir / "drop", writeOnly);
    // Ten bytes in parts of four make parts of 4, 4 and 2 bytes, the three read back below.
    EXPECT_EQ(LastBoxUnprivileged([&](HWND h) { SplitThreadProc({dir / "src", dir / "drop", 4, h}); }),
              "Succeed in splitting the file!");
    EXPECT_EQ(LastBoxUnprivileged([&](HWND h) { JoinThreadProc({{dir / "src"}, dir / "drop/joined", h}); }),
              "Succeed in joining the files!");
    // Opened up again before the parts and the joined file are read back in this process.
    std::filesystem::permissions(dir / "drop", std::filesystem::perms::owner_all);
    EXPECT_EQ(ReadFile(dir / "drop/src.0001") + ReadFile(dir / "drop/src.0002") + ReadFile(dir / "drop/src.0003"),
              bytes);
    EXPECT_EQ(ReadFile(dir / "drop/joined"), bytes);
}
