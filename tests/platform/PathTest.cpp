// Paths as the system's own windows write them, and folders whose names are
// beyond ASCII.

#include "platform/Path.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace testing_support;

namespace {

// A name in Latin-1, in Cyrillic, in CJK, and beyond the 16-bit plane (each
// emoji is a surrogate pair in UTF-16).
constexpr const char* kNames[] = {"Zoë Müller", "Документы", "文件夹", "🎞️📁"};

} // namespace

TEST(PathTest, EveryPathIsShownWithTheSystemsOwnSeparator)
{
    constexpr struct {
        const char* arrived;
        const char* onWindows;
    } kCases[] = {
        {"C:/data/movie.avi", "C:\\data\\movie.avi"},
        {"C:\\data/", "C:\\data\\"},
        {"//server/share/Zoë/x", "\\\\server\\share\\Zoë\\x"},
        {"C:\\data\\movie.avi", "C:\\data\\movie.avi"},
        {"movie.avi", "movie.avi"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.arrived);
#ifdef _WIN32
        EXPECT_EQ(ShownPath(c.arrived), c.onWindows);
#else
        // '\' is a letter of a POSIX name.
        EXPECT_EQ(ShownPath(c.arrived), c.arrived);
#endif
    }
}

TEST(PathTest, FoldersNamedInEveryScriptAreFolders)
{
    TempDir dir;
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        const std::string folder = dir / name;
        MakeFolder(folder);
        const std::string file = dir / (std::string(name) + "/" + name);
        WriteFile(file, "bytes");
        // As the Split dialog's output field holds it, closing separator included.
        EXPECT_TRUE(IsFolder(folder + PATH_SEPARATOR));
        EXPECT_TRUE(IsFolder(folder));
        std::string typed = folder;
        std::replace(typed.begin(), typed.end(), '\\', '/');
        EXPECT_TRUE(IsFolder(typed));
        EXPECT_FALSE(IsFolder(file));
        EXPECT_FALSE(IsFolder(folder + "-missing"));
    }
}
