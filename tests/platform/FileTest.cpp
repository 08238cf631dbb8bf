/*
 * Checks how CFile opens, reads, writes and closes real files in a temporary folder, and what it
 * reports when the system refuses. Several tests walk a table of cases and give each row fresh
 * contents or a fresh folder, so that no row sees what an earlier one left. Failures that an
 * ordinary disk would not give on demand come from a ScopedFileFault, which has to be in place
 * before the call it is meant for. The lock and lease tests rest on POSIX error codes and are left
 * out on Windows.
 */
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
        // Written afresh for each row, since the create that ends the second row leaves the file
        // empty.
        WriteFile(path, "precious");
        CFile holder;
        ASSERT_TRUE(holder.Open(path, c.first));
        CFile other;
        EXPECT_FALSE(other.Open(path, c.second));
        holder.Close();
        // A refused create must leave the contents alone, so it may not truncate before it holds
        // the file. A holder that was itself opened to create has already emptied it, which leaves
        // nothing to compare.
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
        // Three bytes over twelve: if the create did not empty the file, it would now read "new
        // contents".
        file.Write("new", 3);
        file.Close();
    }
    EXPECT_EQ(ReadFile(path), "new");

    // One object goes through four failed opens in a row; the check of IsOpen shows that none left
    // it half open.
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
        // Cut to 32 bits, this length would come out as 5.
        std::filesystem::resize_file(dir / "sparse", (std::uint64_t{1} << 32) + 5);
        CFile sparse;
        ASSERT_TRUE(sparse.Open(dir / "sparse", CFile::openReadExclusive));
        EXPECT_EQ(sparse.GetLength(), (std::uint64_t{1} << 32) + 5);
    }
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::openReadExclusive));
    // Room for eight of the ten bytes: the reads give 8, then 2, then 0 at the end. A read of no
    // bytes also returns 0 but does not move the position, so 0 means the end only when bytes were
    // asked for.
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


#ifndef _WIN32
TEST(FileTest, TakesTheStrongestLockTheFileSystemGives)
{
    // NFS emulates flock with byte-range locks: an exclusive one needs a file
    // open for writing and fails with EBADF on one open for reading.
    constexpr struct {
        const char* label;
        int lockError;
        unsigned flags;
        bool opens;
        // Whether a second CFile is refused while the first is still in scope.
        bool keepsWritersOut;
    } kCases[] = {
        {"read where only shared locks are given", EBADF, CFile::openReadExclusive, true, true},
        {"write where exclusive locks are refused", EBADF, CFile::openCreateExclusive, false, false},
        {"read where there are no locks", ENOLCK, CFile::openReadExclusive, true, false},
        {"write where there are no locks", ENOLCK, CFile::openCreateExclusive, true, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        WriteFile(dir / "f", "bytes");
        // Fails the first lock request. In the first row the open must then get a shared lock
        // instead, as the writer below is kept out; with ENOLCK the file opens unlocked and the
        // writer gets in.
        const ScopedFileFault fault(FileCall::Lock, 1, c.lockError);
        CFile file;
        CFileException error;
        EXPECT_EQ(file.Open(dir / "f", c.flags, &error), c.opens);
        if (!c.opens) {
            EXPECT_EQ(error.GetPath(), dir / "f");
            EXPECT_EQ(error.GetReason(), "Bad file descriptor");
        }
        CFile writer;
        // In the row whose open fails the writer must succeed: a refused open may leave no lock
        // behind.
        EXPECT_EQ(writer.Open(dir / "f", CFile::openCreateExclusive | CFile::modeNoTruncate), !c.keepsWritersOut);
    }
}
#endif

TEST(FileTest, AFlushedFileLosesNothingWhenItsCloseFails)
{
    const struct {
        const char* label;
        bool flush;
        bool throws;
    } kCases[] = {{"written, not flushed", false, true}, {"written and flushed", true, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        CFile file;
        ASSERT_TRUE(file.Open(dir / "f", CFile::openCreateExclusive));
        file.Write("bytes", 5);
        if (c.flush)
            file.Flush();
        // Set after the write and the flush, so that it is the close that meets it.
        const ScopedFileFault fault(FileCall::Close, 1, kIoError);
        bool threw = false;
        try {
            // Unflushed bytes may be lost with a failed close, so the caller must hear of it as a
            // write error. After a flush the same failure costs nothing and stays silent.
            file.Close();
        } catch (const CFileException& error) {
            threw = true;
            EXPECT_EQ(error.GetCause(), CFileException::writeError);
            EXPECT_EQ(error.GetPath(), dir / "f");
        }
        EXPECT_EQ(threw, c.throws);
    }
}

#ifndef _WIN32
TEST(FileTest, AFileUnderAnotherClientsLeaseIsInUse)
{
    TempDir dir;
    WriteFile(dir / "leased", "bytes");
    // What a non-blocking open of a file under a lease meets.
    const ScopedFileFault lease(FileCall::Open, 1, EWOULDBLOCK);
    CFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(dir / "leased", CFile::openReadExclusive, &error));
    // EWOULDBLOCK gets a wording of its own, unlike EBADF above, which is reported in the system's
    // words.
    EXPECT_EQ(error.GetReason(), "The file is in use");
    EXPECT_EQ(error.GetPath(), dir / "leased");
}
#endif
