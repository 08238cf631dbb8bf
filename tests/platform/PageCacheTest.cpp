// What the operations leave in the page cache: what was cached before stays,
// what they read that was not, and what they wrote once it is flushed, do not.
#include "core/ChecksumList.h"
#include "core/LargeFile.h"
#include "core/PartNames.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

using namespace testing_support;

namespace {

constexpr std::size_t kBlock = TRANSFER_BLOCK_SIZE;
constexpr std::size_t kLength = 24 * kBlock + 1000;
// Longer than the steps in which a copy lets go of what it has read.
constexpr std::size_t kLongLength = (std::size_t{48} << 20) + 1000;

// One flag per page of the file: whether it is in the page cache.
std::vector<bool> CachedPages(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    EXPECT_EQ(::fstat(fd, &st), 0);
    const auto length = static_cast<std::size_t>(st.st_size);
    void* const map = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    EXPECT_NE(map, MAP_FAILED);
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> bits((length + page - 1) / page);
    EXPECT_EQ(::mincore(map, length, bits.data()), 0);
    ::munmap(map, length);
    std::vector<bool> cached;
    for (const unsigned char b : bits)
        cached.push_back((b & 1) != 0);
    return cached;
}

// Reads the file as the operations read: a block at a time, into a
// page-aligned block. Every block whole, the last one short: a shorter one
// would be taken for the end.
std::string ReadInBlocks(const std::string& path, std::size_t length)
{
    CFile file;
    EXPECT_TRUE(file.Open(path, CFile::openReadExclusive));
    const std::unique_ptr<char, decltype(&std::free)> block(static_cast<char*>(std::aligned_alloc(4096, kBlock)),
                                                             std::free);
    std::string read;
    while (read.size() < length) {
        const std::size_t n = file.Read(block.get(), kBlock);
        EXPECT_EQ(n, std::min(kBlock, length - read.size())) << "at " << read.size();
        if (n == 0)
            break;
        read.append(block.get(), n);
    }
    return read;
}

// The cached pages as ranges of page numbers, such as "0-959 1200-1919".
std::string CachedRanges(const std::string& path)
{
    const std::vector<bool> cached = CachedPages(path);
    std::string ranges;
    for (std::size_t i = 0; i < cached.size();) {
        if (!cached[i]) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end + 1 < cached.size() && cached[end + 1])
            ++end;
        ranges += (ranges.empty() ? "" : " ") + std::to_string(i) + "-" + std::to_string(end);
        i = end + 1;
    }
    return ranges;
}

bool NoneCached(const std::string& path)
{
    return CachedRanges(path).empty();
}

void Evict(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// Reads bytes of the file from at into the page cache, and nothing past
// them: without read-ahead, as a person's earlier work might have left it.
void CacheRange(const std::string& path, std::size_t at, std::size_t bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    std::vector<char> buffer(bytes);
    EXPECT_EQ(::pread(fd, buffer.data(), bytes, static_cast<off_t>(at)), static_cast<ssize_t>(bytes));
    ::close(fd);
}

// A split whose watcher sees every byte, as the sums of a split that writes a
// checksum file do, reads its source block by block instead of copying it in
// the kernel.
enum class Operation { Checksum, Compare, Split, SplitWatched, Join };

// Counts the bytes of a split from the start of its source, and finds
// whether a page that was not cached before the split stayed cached more
// than two steps of 16 MiB behind the reading, once it has come 40 MiB: a
// long copy lets go of what it has read as it goes, not only at its end.
class CacheWatcher : public CopyWatcher {
public:
    explicit CacheWatcher(std::string source) : m_source(std::move(source)), m_before(CachedPages(m_source)) {}

    void Copied(const void*, std::size_t count) override
    {
        constexpr std::size_t kBehind = std::size_t{32} << 20;
        constexpr std::size_t kCheckedAt = std::size_t{40} << 20;
        const bool passing = seen < kCheckedAt && seen + count >= kCheckedAt;
        seen += count;
        if (!passing)
            return;
        const std::vector<bool> now = CachedPages(m_source);
        const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        // The system may drop a page of its own accord, never cache one.
        for (std::size_t p = 0; p < (seen - kBehind) / page; ++p)
            kept = kept || (now[p] && !m_before[p]);
    }
    bool Ended(std::size_t) override { return true; }

    std::uint64_t seen = 0;
    bool kept = false;

private:
    std::string m_source;
    std::vector<bool> m_before;
};

struct Files {
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
};

// Runs the operation on inputs that each hold bytes to its success; returns
// the files it read and wrote.
Files RunOperation(Operation operation, const TempDir& dir, const std::vector<std::string>& inputs,
                   std::uint64_t partSize, const std::string& bytes)
{
    RecordingWindow window;
    Files files{inputs, {}};
    CLargeFile file;
    switch (operation) {
    case Operation::Checksum: {
        EXPECT_TRUE(file.Open(inputs[0], CFile::openReadExclusive));
        char digest[33] = {};
        EXPECT_EQ(file.CalculateMD5(window.GetSafeHwnd(), "", true, true, digest), 1);
        char expected[33] = {};
        CLargeFile unopened;
        EXPECT_EQ(unopened.CalculateMD5(window.GetSafeHwnd(), bytes, false, true, expected), 1);
        EXPECT_STREQ(digest, expected);
        break;
    }
    case Operation::Compare:
        EXPECT_TRUE(file.Open(inputs[0], CFile::openReadExclusive));
        EXPECT_EQ(file.CompareFile(inputs[1], window.GetSafeHwnd()), OP_SUCCESS);
        break;
    case Operation::Split:
    case Operation::SplitWatched: {
        EXPECT_TRUE(file.Open(inputs[0], CFile::openReadExclusive));
        file.m_ullPartSize = partSize;
        CacheWatcher watcher(inputs[0]);
        if (operation == Operation::SplitWatched)
            file.m_pCopyWatcher = &watcher;
        EXPECT_EQ(file.SplitFile(3, dir / "part", window.GetSafeHwnd()), OP_SUCCESS);
        EXPECT_EQ(watcher.seen, operation == Operation::SplitWatched ? bytes.size() : 0);
        EXPECT_FALSE(watcher.kept);
        for (std::uint32_t k = 1; k <= 3; ++k)
            files.outputs.push_back(PartPath(dir / "part", k));
        break;
    }
    case Operation::Join: {
        EXPECT_TRUE(file.Open(dir / "joined", CFile::openCreateExclusive));
        std::vector<JoinSource> sources;
        for (const std::string& input : inputs)
            sources.push_back({input, bytes.size()});
        EXPECT_EQ(file.JoinFiles(sources, window.GetSafeHwnd()), OP_SUCCESS);
        files.outputs.push_back(dir / "joined");
        break;
    }
    }
    file.Close();
    return files;
}

} // namespace

TEST(PageCacheTest, AnOperationLeavesThePageCacheAsItFoundIt)
{
    constexpr struct {
        const char* label;
        Operation operation;
        int inputs;
        std::uint64_t partSize;
        std::size_t length;
    } kOperations[] = {
        {"checksum", Operation::Checksum, 1, 0, kLength},
        {"compare", Operation::Compare, 2, 0, kLength},
        {"split", Operation::Split, 1, 10 * kBlock, kLength},
        // Every part after the first starts off the disk's block boundaries.
        {"split into parts of an odd size", Operation::Split, 1, 10 * kBlock + 1000, kLength},
        {"join", Operation::Join, 2, 0, kLength},
        {"split of a long file", Operation::Split, 1, 20 << 20, kLongLength},
        {"split of a long file, every byte seen", Operation::SplitWatched, 1, 20 << 20, kLongLength},
    };
    // Which quarters of each input are cached before the operation starts.
    constexpr struct {
        const char* label;
        std::size_t from;
        std::size_t to;
    } kStates[] = {
        {"nothing cached", 0, 0},
        {"the first half cached", 0, 2},
        {"the second quarter cached", 1, 2},
        {"the last quarter cached", 3, 4},
        {"all cached", 0, 4},
    };
    TempDir dir;
    const std::string shortBytes = RandomBytes(kLength);
    const std::string longBytes = RandomBytes(kLongLength);
    for (const auto& op : kOperations) {
        const std::string& bytes = op.length == kLength ? shortBytes : longBytes;
        for (const auto& state : kStates) {
            SCOPED_TRACE(std::string(op.label) + ", " + state.label);
            // The system may reclaim a cached page of its own accord while
            // a slow build (a sanitizer's) runs the operation: a difference
            // that does not come again on a second try is not the operation's.
            for (int attempt = 1;; ++attempt) {
                std::vector<std::string> inputs;
                for (int i = 0; i < op.inputs; ++i) {
                    inputs.push_back(dir / ("input" + std::to_string(i)));
                    WriteFile(inputs.back(), bytes);
                    Evict(inputs.back());
                    if (!NoneCached(inputs.back()))
                        GTEST_SKIP() << "the page cache of " << dir.path() << " cannot be emptied";
                    const std::size_t from = bytes.size() * state.from / 4;
                    if (state.to > state.from)
                        CacheRange(inputs.back(), from, bytes.size() * state.to / 4 - from);
                }
                std::vector<std::string> before;
                for (const std::string& input : inputs)
                    before.push_back(CachedRanges(input));

                const Files files = RunOperation(op.operation, dir, inputs, op.partSize, bytes);
                std::vector<std::string> after;
                for (const std::string& input : inputs)
                    after.push_back(CachedRanges(input));
                if (after != before && attempt == 1) {
                    for (const std::string& output : files.outputs)
                        std::filesystem::remove(output);
                    continue;
                }
                EXPECT_EQ(after, before);
                // Checked once the cache has been looked at: reading them caches them.
                std::string written;
                for (const std::string& output : files.outputs)
                    EXPECT_TRUE(NoneCached(output)) << output;
                for (const std::string& output : files.outputs) {
                    written += ReadFile(output);
                    std::filesystem::remove(output);
                }
                if (!files.outputs.empty()) {
                    EXPECT_TRUE(written == (op.operation == Operation::Join ? bytes + bytes : bytes));
                }
                break;
            }
        }
    }
}

TEST(PageCacheTest, CachedFilesOfAListAreReadFromTheCacheToTheirEnds)
{
    // Shorter than a read, and ending part way into one.
    constexpr std::size_t kLengths[] = {1, 4095, 4096, 5000, kBlock - 1, kBlock + 1000, kLength};
    TempDir dir;
    std::string list;
    for (const std::size_t length : kLengths) {
        const std::string name = "f" + std::to_string(length);
        const std::string bytes = RandomBytes(length, static_cast<std::uint32_t>(length));
        WriteFile(dir / name, bytes);
        CacheRange(dir / name, 0, length);
        CDigest digest(DigestAlgorithm::SHA256);
        unsigned char value[CDigest::kMaxDigestSize];
        ASSERT_TRUE(digest.Update(bytes.data(), bytes.size()) && digest.Final(value));
        list += ChecksumLine(HexDigits(value, digest.Size(), false), name);
    }
    WriteFile(dir / "list.sha256", list);
    std::vector<std::string> before;
    for (const std::size_t length : kLengths)
        before.push_back(CachedRanges(dir / ("f" + std::to_string(length))));
    ResetFileCalls();
    CLargeFile file;
    ASSERT_TRUE(file.Open(dir / "list.sha256", CFile::openReadExclusive));
    RecordingWindow window;
    ChecklistReport report;
    ASSERT_EQ(file.CheckDigests(window.GetSafeHwnd(), report), OP_SUCCESS);
    EXPECT_EQ(report.matched, std::size(kLengths));
    EXPECT_EQ(FileCallCount(FileCall::DirectRead), 0) << "no cached file is read past the cache";
    std::vector<std::string> after;
    for (const std::size_t length : kLengths)
        after.push_back(CachedRanges(dir / ("f" + std::to_string(length))));
    EXPECT_EQ(after, before);
}

TEST(PageCacheTest, AReadThatCannotGoPastTheCacheGoesThroughIt)
{
    TempDir dir;
    const std::string path = dir / "data";
    const std::string bytes = RandomBytes(kLength);
    WriteFile(path, bytes);

    // A file system that refuses a direct read says so with EINVAL; any
    // other error of one is the disk's own, and ends the reading.
    constexpr struct {
        int error;
        bool read;
    } kCases[] = {{EINVAL, true}, {EIO, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(Reason(c.error));
        Evict(path);
        if (!NoneCached(path))
            GTEST_SKIP() << "the page cache of " << dir.path() << " cannot be emptied";
        ScopedFileFault fault(FileCall::DirectRead, 2, c.error);
        std::string read;
        std::string failure;
        try {
            read = ReadInBlocks(path, bytes.size());
        } catch (const CFileException& error) {
            failure = error.GetReason();
        }
        EXPECT_EQ(FileCallCount(FileCall::DirectRead), 2);
        EXPECT_TRUE(read == (c.read ? bytes : std::string()));
        EXPECT_EQ(failure, c.read ? "" : Reason(c.error));
    }
}

TEST(PageCacheTest, AReadPastTheCacheThatComesBackShortIsReadOn)
{
    TempDir dir;
    const std::string path = dir / "data";
    const std::string bytes = RandomBytes(kLength);
    WriteFile(path, bytes);
    // Short on the disk's block boundary and off it, as a file system may answer.
    for (const std::size_t limit : {std::size_t{1} << 20, std::size_t{100000}}) {
        SCOPED_TRACE(limit);
        Evict(path);
        if (!NoneCached(path))
            GTEST_SKIP() << "the page cache of " << dir.path() << " cannot be emptied";
        ShortenDirectReads(limit);
        const std::string read = ReadInBlocks(path, bytes.size());
        ResetFileCalls();
        EXPECT_TRUE(read == bytes);
    }
}

TEST(PageCacheTest, AFileSystemThatRefusesADirectReadIsReadThroughTheCache)
{
    TempDir dir;
    const std::string path = dir / "data";
    const std::string bytes = RandomBytes(kLength);
    WriteFile(path, bytes);
    // Refused at the first request of a few MiB, and at one after bytes came straight from the disk.
    for (const int k : {1, 2}) {
        SCOPED_TRACE(k);
        Evict(path);
        if (!NoneCached(path))
            GTEST_SKIP() << "the page cache of " << dir.path() << " cannot be emptied";
        ScopedFileFault fault(FileCall::DirectRead, k, EINVAL);
        EXPECT_TRUE(ReadInBlocks(path, bytes.size()) == bytes);
        // Once refused, never asked again.
        EXPECT_EQ(FileCallCount(FileCall::DirectRead), k);
    }
}

TEST(PageCacheTest, ALongWriteKeepsOnlyItsLastStepsCached)
{
    TempDir dir;
    const std::string path = dir / "written";
    const std::string bytes = RandomBytes(128 * kBlock);
    WriteFile(path, bytes.substr(0, kBlock));
    Evict(path);
    if (!NoneCached(path))
        GTEST_SKIP() << "the page cache of " << dir.path() << " cannot be emptied";
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::openCreateExclusive));
    for (std::size_t at = 0; at < bytes.size(); at += kBlock)
        file.Write(bytes.data() + at, kBlock);
    // 40 MiB written and nothing flushed yet: the steps before the last two
    // are on the disk and out of the cache.
    const std::vector<bool> cached = CachedPages(path);
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const auto count = static_cast<std::size_t>(std::count(cached.begin(), cached.end(), true));
    EXPECT_LE(count * page, std::size_t{16} << 20) << CachedRanges(path);
    EXPECT_TRUE(file.Flush());
    file.Close();
    EXPECT_TRUE(NoneCached(path));
    EXPECT_EQ(ReadFile(path), bytes);
}
