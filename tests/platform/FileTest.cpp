#include "platform/File.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

using namespace testing_support;

TEST(FileTest, TwoOpensOfOneFileRefuseEachOther)
{
    TempDir dir;
    const std::string path = dir / "held";
    WriteFile(path, "precious");

    constexpr struct {
        const char* label;
        unsigned first;
        unsigned second;
    } kCases[] = {
        {"read then read", CFile::openReadExclusive, CFile::openReadExclusive},
        {"read then create", CFile::openReadExclusive, CFile::openCreateExclusive},
        {"create then read", CFile::openCreateExclusive, CFile::openReadExclusive},
        {"create then create", CFile::openCreateExclusive, CFile::openCreateExclusive},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        WriteFile(path, "precious");
        CFile holder;
        ASSERT_TRUE(holder.Open(path, c.first));
        CFile other;
        EXPECT_FALSE(other.Open(path, c.second));
        holder.Close();
        if (c.first == CFile::openReadExclusive) {
            EXPECT_EQ(ReadFile(path), "precious");
        }
        // Once the holder lets go, the file opens again.
        EXPECT_TRUE(other.Open(path, c.second));
    }
}

TEST(FileTest, CreateEmptiesAFreeFileAndRefusesDirectoriesAndMissingFiles)
{
    TempDir dir;
    const std::string path = dir / "old";
    WriteFile(path, "old contents");
    {
        CFile file;
        ASSERT_TRUE(file.Open(path, CFile::openCreateExclusive));
        file.Write("new", 3);
        file.Close();
    }
    EXPECT_EQ(ReadFile(path), "new");

    CFile file;
    EXPECT_FALSE(file.Open(dir.path().string(), CFile::openReadExclusive));
    EXPECT_FALSE(file.Open(dir.path().string(), CFile::openCreateExclusive));
    EXPECT_FALSE(file.Open(dir / "missing", CFile::openReadExclusive));
    EXPECT_FALSE(file.Open(dir / "no-such-dir/part", CFile::openCreateExclusive));
    EXPECT_FALSE(file.IsOpen());
}

TEST(FileTest, ReadIsShortOnlyAtTheEndAndLengthIsSixtyFourBits)
{
    TempDir dir;
    const std::string path = dir / "data";
    WriteFile(path, "0123456789");
    {
        // A sparse file past 4 GiB costs no disk.
        WriteFile(dir / "sparse", "");
        std::filesystem::resize_file(dir / "sparse", (std::uint64_t{1} << 32) + 5);
        CFile sparse;
        ASSERT_TRUE(sparse.Open(dir / "sparse", CFile::openReadExclusive));
        EXPECT_EQ(sparse.GetLength(), (std::uint64_t{1} << 32) + 5);
    }
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::openReadExclusive));
    char buffer[8];
    EXPECT_EQ(file.Read(buffer, 0), 0u);
    EXPECT_EQ(file.Read(buffer, 8), 8u);
    EXPECT_EQ(file.Read(buffer, 8), 2u);
    EXPECT_EQ(std::string(buffer, 2), "89");
    EXPECT_EQ(file.Read(buffer, 8), 0u);
    file.Close();
    // A closed file object can be opened again.
    EXPECT_TRUE(file.Open(path, CFile::openReadExclusive));
}

TEST(FileTest, AFullDiskThrowsWithPathAndReason)
{
    TempDir dir;
    const std::string path = dir / "full";
    MakeFullDisk(path);
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::openCreateExclusive));
    try {
        file.Write("x", 1);
        FAIL() << "a write to a full disk returned";
    } catch (const CFileException& error) {
        EXPECT_EQ(error.GetCause(), CFileException::writeError);
        EXPECT_EQ(error.GetPath(), path);
        EXPECT_EQ(error.GetError(), ENOSPC);
        EXPECT_EQ(error.GetReason(), "No space left on device");
    }
}
