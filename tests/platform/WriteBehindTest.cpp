// A file system may fail a write only once its bytes leave the page cache,
// and report the error to the first wait for them alone: a FUSE file system
// with the kernel's writeback cache passes on whatever error it has, EINVAL,
// ENOSYS or EOPNOTSUPP as well as EIO.

#include "platform/File.h"
#include "platform/FileFaults.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace testing_support;

TEST(WriteBehindTest, AWriteErrorAWaitReturnsIsReportedWithTheFile)
{
    // Two steps of 8 MiB: the first is waited for while the second is
    // written (call 1), the whole file again by the flush in steps (call 2).
    const std::string bytes = RandomBytes(std::size_t{16} << 20);
    constexpr struct {
        int error;
        int k;
        // No: a kernel without ranged flushes, as a call that flushes
        // nothing tells, once; each file is then flushed whole, and no range
        // is waited for. Never an error of a wait.
        bool ranges;
    } kCases[] = {
        {EIO, 1, true},         {EIO, 2, true},     {ENOSPC, 1, true},  {EDQUOT, 1, true},
        {EINVAL, 1, true},      {EINVAL, 2, true},  {EOPNOTSUPP, 1, true}, {ESPIPE, 1, true},
        {ENOSYS, 1, true},      {ENOSYS, 2, true},  {EPERM, 1, true},   {EROFS, 2, true},
        {ENOSYS, 1, false},     {EIO, 1, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(Reason(c.error) + ", call " + std::to_string(c.k)
                     + (c.ranges ? "" : ", a kernel without ranged flushes"));
        TempDir dir;
        const std::string path = dir / "written";
        CFile file;
        ASSERT_TRUE(file.Open(path, CFile::openCreateExclusive));
        ScopedFileFault fault(FileCall::FlushRange, c.k, c.error);
        if (!c.ranges)
            HideRangedFlush();
        std::optional<CFileException> failure;
        try {
            file.Write(bytes.data(), bytes.size());
            EXPECT_TRUE(file.Flush([] { return false; }));
            file.Close();
        } catch (const CFileException& error) {
            failure = error;
        }
        EXPECT_EQ(failure.has_value(), c.ranges);
        if (failure) {
            EXPECT_EQ(failure->GetCause(), CFileException::writeError);
            EXPECT_EQ(failure->GetPath(), path);
            EXPECT_EQ(failure->GetError(), c.error);
        } else {
            EXPECT_EQ(FileCallCount(FileCall::FlushRange), 0);
            EXPECT_EQ(FileCallCount(FileCall::Flush), 1);
            EXPECT_EQ(ReadFile(path), bytes);
        }
    }
}
