#include "core/BlockReader.h"
#include "core/ChecksumList.h"
#include "core/LargeFile.h"

#include "platform/FileFaults.h"
#include "platform/Path.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_set>

OperationResult CLargeFile::HashRest(CDigest& digest, ProgressMeter& progress, std::uint64_t length)
{
    return HashBlocks(*this, digest, length, [&progress](std::size_t bytes) {
        progress.Advance(bytes);
        // Every block is a poll point, the last short one too.
        return !PollCancel();
    });
}

OperationResult CLargeFile::HashBlocks(CFile& file, CDigest& digest, std::uint64_t length,
                                       const std::function<bool(std::size_t bytes)>& advanced, bool readingThread)
{
    std::uint64_t position = file.GetPosition();
    // Uncached bytes come through the page cache with the system's
    // read-ahead, which keeps several requests in flight where the reading
    // thread asks for one at a time: SHA-256 of a cold 1 GiB file at
    // 1,363 MB/s, where direct reads came to 946, and a checked list of
    // such files at 1,301 instead of 1,010.
    file.StreamUncached();
    BlockReader reader(file, length > position ? length - position : 0, readingThread);
    // Until a read brings nothing: a whole number of blocks takes one more read.
    for (;;) {
        const std::span<const std::byte> block = reader.Wait();
        if (block.empty())
            break;
        // The next block comes from the disk while this one is hashed.
        reader.ReadNext();
        if (!digest.Update(block.data(), block.size()))
            return OP_IO_FAILED;
        const bool goOn = advanced(block.size());
        position += block.size();
        // A file that grows while it is read would never end: stop once it is past its length.
        CheckLength(file, length, position, false);
        if (!goOn)
            return OP_CANCELLED;
    }
    // A digest of some bytes of one version and some of another is no digest.
    CheckLength(file, length, position, true);
    return OP_SUCCESS;
}

int CLargeFile::CalculateDigest(HWND hWnd, DigestAlgorithm algorithm, const std::string& strText, bool bFromFile,
                                bool bUpperCase, char* szDigest)
{
    const auto fail = [szDigest] {
        szDigest[0] = '\0';
        return 0;
    };
    CDigest digest(algorithm);
    if (!digest)
        return fail();
    // The digest as text, given out only when all of it is known.
    const auto finish = [&] {
        unsigned char value[CDigest::kMaxDigestSize];
        if (!digest.Final(value))
            return fail();
        const std::string text = HexDigits(value, digest.Size(), bUpperCase);
        std::memcpy(szDigest, text.c_str(), text.size() + 1);
        return 1;
    };

    if (!bFromFile) {
        // A text is hashed at once: there is only the finish to tell.
        const int result = digest.Update(strText.data(), strText.size()) ? finish() : fail();
        SendOperationState(hWnd, false);
        return result;
    }
    if (!IsOpen())
        return fail();
    // Outside the reading, so that a failure empties the output before the finish is sent.
    std::optional<OperationScope> operation;
    try {
        // The digest is of the bytes from where the file stands to its end.
        const std::uint64_t start = GetPosition();
        const std::uint64_t total = GetLength();
        ProgressMeter progress(hWnd, total > start ? total - start : 0);
        operation.emplace(hWnd);
        const OperationResult result = HashRest(digest, progress, total);
        // The output is left as the caller gave it on a cancel.
        if (result == OP_CANCELLED)
            return 0;
        return result == OP_SUCCESS ? finish() : fail();
    } catch (const CFileException& error) {
        // A failed read is a failure, never the end of the file.
        Fail(error);
        return fail();
    }
}

int CLargeFile::CalculateMD5(HWND hWnd, const std::string& strText, bool bFromFile, bool bUpperCase, char szDigest[33])
{
    return CalculateDigest(hWnd, DigestAlgorithm::MD5, strText, bFromFile, bUpperCase, szDigest);
}

namespace {

// A name as the file system tells names apart: Windows takes "Photo.JPG" and
// "photo.jpg" for one file, so a list's line in either case names it.
std::string NameKey(std::string name)
{
#ifdef _WIN32
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
#endif
    return name;
}

// Records a line that is no match, or a file no line names.
void Note(ChecklistReport& report, ChecklistReport::Kind kind, std::uint64_t line, const std::string& name)
{
    ++report.counts[kind];
    report.problems.push_back({kind, line, name});
}

// A file to hash, and with what.
struct HashItem {
    std::string path;
    DigestAlgorithm algorithm = DigestAlgorithm::MD5;
};

// One file as a worker left it: its digits, or why it has none.
struct HashedFile {
    bool done = false;
    // False when the file did not open: the error is the open's.
    bool opened = false;
    std::string digits;
    std::optional<CFileException> error;
};

// Hashes files on workers of their own, two files at once, while the
// operation's thread hands them the files in order, a few ahead, takes their
// digests in the same order, polls for a cancel and tells the progress.
class DigestWorkers {
public:
    // Two files at once, always. Where the hashing is the slower, the second
    // core doubles the speed: a 1 GiB folder of 16 files of 64 MiB, cached,
    // went from 836 to 1,735 MB/s with MD5, 1,734 to 3,315 with SHA-256 and
    // 1,087 to 2,231 with SHA-512, and as much with the caches dropped,
    // this machine's disk being served from its host's cache (md5sum and
    // sha256sum two at a time through xargs -P2: 820 and 553 MB/s; 20,000
    // files of 4 KiB in 0.2-0.3 s, where they took 1.1 s). Where the disk
    // is the slower, the two files share it at no cost: each is read
    // through the page cache's read-ahead in requests of about 1.7 MB, not
    // block by block, so the two do not take turns at every block. The same
    // folder from a disk held to 200 MB/s came at 210 MB/s with one worker
    // and 212 with two, and held to 100 requests a second as well, at 167
    // and 164 (SHA-256; MD5 160 and 166).
    static constexpr unsigned kWorkers = 2;
    // Files handed to the workers and not yet taken: a few slots, not one a file.
    static constexpr std::size_t kWindow = 64;

    DigestWorkers()
    {
        for (unsigned i = 0; i < kWorkers; ++i) {
            // Without a thread, the operation's own thread hashes each file as it comes to it.
            try {
                if (const int fault = TakeFileFault(ResourceCall::Thread))
                    throw std::system_error(fault, std::generic_category());
                m_threads.emplace_back([this] { Work(); });
            } catch (const std::system_error&) {
                break;
            }
        }
    }

    ~DigestWorkers() { Finish(); }
    DigestWorkers(const DigestWorkers&) = delete;
    DigestWorkers& operator=(const DigestWorkers&) = delete;

    // Whether another file can be handed over before the oldest is taken.
    bool HasRoom() const { return m_given < m_taken + kWindow; }

    // Hands over the next file; only while HasRoom.
    void Give(HashItem item)
    {
        {
            std::lock_guard lock(m_mutex);
            m_items[m_given % kWindow] = std::move(item);
            ++m_given;
        }
        m_handed.notify_one();
    }

    // Waits for the oldest file handed over and not taken, and hands its
    // digits back; OP_CANCELLED when cancelled, asked every few milliseconds
    // while it is not there, says so. Without workers, hashes it here,
    // asking cancelled between blocks.
    OperationResult Take(HashedFile& hashed, const std::function<bool()>& cancelled)
    {
        const std::size_t index = m_taken;
        const HashItem& item = m_items[index % kWindow];
        bool stop = false;
        const auto hashHere = [&] {
            hashed = Hash(item, [&](std::size_t bytes) {
                m_bytes += bytes;
                stop = cancelled();
                return !stop;
            });
        };
        if (m_threads.empty()) {
            hashHere();
        } else {
            std::unique_lock lock(m_mutex);
            HashedFile& slot = m_slots[index % kWindow];
            if (!WaitUntil(lock, [&] { return slot.done; }, cancelled))
                return OP_CANCELLED;
            hashed = std::move(slot);
            slot = {};
            // The other worker may have held the same file under another
            // name (a hard link, or a list's line spelled otherwise), which
            // every open keeps out: it is tried once more while no worker
            // holds a file.
            if (!hashed.opened && hashed.error && hashed.error->IsInUse()) {
                m_paused = true;
                const bool idle = WaitUntil(lock, [&] { return m_busy == 0; }, cancelled);
                if (idle) {
                    lock.unlock();
                    hashHere();
                    lock.lock();
                }
                m_paused = false;
                lock.unlock();
                m_handed.notify_all();
                if (!idle)
                    return OP_CANCELLED;
            }
        }
        m_taken = index + 1;
        return stop ? OP_CANCELLED : OP_SUCCESS;
    }

    // Bytes hashed so far, of every file.
    std::uint64_t Bytes() const { return m_bytes; }

    // Stops the workers at their next block and waits for them to let go of their files.
    void Finish()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_handed.notify_all();
        for (std::thread& thread : m_threads)
            if (thread.joinable())
                thread.join();
    }

private:
    // Waits, holding lock between looks, until done says so; false, as soon
    // as cancelled (asked every few milliseconds) says so.
    bool WaitUntil(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done,
                   const std::function<bool()>& cancelled)
    {
        while (!done()) {
            m_hashed.wait_for(lock, std::chrono::milliseconds(10));
            if (!done()) {
                lock.unlock();
                const bool stop = cancelled();
                lock.lock();
                if (stop)
                    return false;
            }
        }
        return true;
    }

    void Work()
    {
        for (;;) {
            std::unique_lock lock(m_mutex);
            m_handed.wait(lock, [&] { return m_stop || (!m_paused && m_next < m_given); });
            if (m_stop)
                return;
            const std::size_t index = m_next++;
            const HashItem item = m_items[index % kWindow];
            ++m_busy;
            lock.unlock();
            HashedFile hashed = Hash(item, [&](std::size_t bytes) {
                m_bytes += bytes;
                return !m_stop;
            });
            lock.lock();
            --m_busy;
            hashed.done = true;
            m_slots[index % kWindow] = std::move(hashed);
            lock.unlock();
            m_hashed.notify_all();
        }
    }

    static HashedFile Hash(const HashItem& item, const std::function<bool(std::size_t)>& advanced)
    {
        HashedFile hashed;
        CFile file;
        CFileException error;
        if (!file.Open(item.path, CFile::openReadExclusive, &error)) {
            hashed.error = error;
            return hashed;
        }
        hashed.opened = true;
        CDigest digest(item.algorithm);
        unsigned char value[CDigest::kMaxDigestSize];
        try {
            // Each worker reads its own file, with no reading thread beside
            // it: a folder of 2,000 files of 1 KiB to 64 MiB, cached, went
            // from 2,819 to 3,355 MB/s with SHA-256 and from 1,420 to 1,538
            // with MD5, and from the disk from 1,832 to 2,147 and 1,169 to
            // 1,272, where each file of more than a block had a thread and
            // eight blocks of memory of its own.
            constexpr bool kReadingThread = false;
            switch (digest ? CLargeFile::HashBlocks(file, digest, file.GetLength(), advanced, kReadingThread)
                           : OP_IO_FAILED) {
            case OP_SUCCESS:
                if (digest.Final(value)) {
                    hashed.digits = HexDigits(value, digest.Size(), false);
                    return hashed;
                }
                break;
            case OP_CANCELLED:
                return hashed;
            default:
                break;
            }
            // The digest service refused the bytes: it has no words for why.
            hashed.error = CFileException(CFileException::readError, item.path, std::string());
        } catch (const CFileException& readError) {
            hashed.error = readError;
        }
        return hashed;
    }

    std::mutex m_mutex;
    std::condition_variable m_handed;
    std::condition_variable m_hashed;
    HashItem m_items[kWindow];
    HashedFile m_slots[kWindow];
    // Files handed over, started by a worker, and taken back; m_given and
    // m_taken change on the operation's thread alone.
    std::size_t m_given = 0;
    std::size_t m_next = 0;
    std::size_t m_taken = 0;
    // Workers hashing a file, and whether they are to start no other.
    unsigned m_busy = 0;
    bool m_paused = false;
    std::atomic<bool> m_stop{false};
    std::atomic<std::uint64_t> m_bytes{0};
    std::vector<std::thread> m_threads;
};

// Moves progress on to the bytes the workers have hashed.
class WorkersProgress {
public:
    WorkersProgress(const DigestWorkers& workers, ProgressMeter& progress) : m_workers(workers), m_progress(progress) {}
    void Advance()
    {
        const std::uint64_t bytes = m_workers.Bytes();
        m_progress.Advance(bytes - m_advanced);
        m_advanced = bytes;
    }

private:
    const DigestWorkers& m_workers;
    ProgressMeter& m_progress;
    std::uint64_t m_advanced = 0;
};

// Takes the oldest file handed to the workers into hashed, moving the
// progress on and telling that file index, of that name, is read, and asking
// for a cancel meanwhile: false on a cancel, once no worker holds a file.
bool TakeNext(DigestWorkers& workers, WorkersProgress& hashedBytes, FileMeter& files, std::uint64_t index,
              const std::string& name, HashedFile& hashed)
{
    // Asked before the file and, while it is hashed, every few milliseconds or between its blocks.
    const auto cancelled = [&] {
        hashedBytes.Advance();
        files.Tell(index, name);
        return PollCancel();
    };
    if (cancelled() || workers.Take(hashed, cancelled) == OP_CANCELLED) {
        workers.Finish();
        return false;
    }
    return true;
}

// Lines are written a few KiB at a time, not one write each.
constexpr std::size_t kListWrite = 64 * 1024;

} // namespace

OperationResult CLargeFile::CheckDigests(HWND hWnd, ChecklistReport& report, bool reportUnlisted)
{
    report = {};
    const std::string& listPath = GetFilePath();
    const std::size_t cut = listPath.find_last_of(PATH_SEPARATORS);
    const std::string folder = cut == std::string::npos ? "." : listPath.substr(0, cut + 1);
    // The files the lines name, by the names the folder's walk gives them.
    std::unordered_set<std::string> listed;
    try {
        // A first reading of the list measures the files it names, for one
        // progress bar over them all; the files are opened only to be hashed.
        const std::uint64_t listStart = GetPosition();
        std::uint64_t total = 0;
        std::uint64_t entries = 0;
        ChecksumListReader::Line line;
        for (ChecksumListReader measure(*this); measure.Next(line);) {
            if (!line.entry)
                continue;
            ++entries;
            if (const PathEntry entry = EntryAt(FoundListedPath(listPath, *line.entry)); entry.kind == PathEntry::File)
                total += entry.size;
        }
        Seek(static_cast<std::int64_t>(listStart), begin);
        OperationScope operation(hWnd);
        ProgressMeter progress(hWnd, total);
        FileMeter files(hWnd, entries);
        DigestWorkers workers;
        WorkersProgress hashedBytes(workers, progress);
        // The lines handed to the workers whose verdicts are still to come, in the list's order.
        struct Pending {
            std::uint64_t line;
            std::string name;
            std::string path;
            std::string digits;
        };
        std::deque<Pending> pending;
        std::uint64_t entry = 0;
        ChecksumListReader reader(*this);
        for (bool more = true; more || !pending.empty();) {
            // The workers are a few files ahead of the verdicts.
            while (more && workers.HasRoom() && (more = reader.Next(line))) {
                if (!line.entry) {
                    Note(report, ChecklistReport::Malformed, line.number, {});
                    continue;
                }
                const std::string path = FoundListedPath(listPath, *line.entry);
                if (reportUnlisted)
                    listed.insert(NameKey(ListedName(path, folder)));
                workers.Give({path, line.entry->digest.algorithm});
                pending.push_back({line.number, line.entry->name, path, line.entry->digest.digits});
            }
            if (pending.empty())
                continue;
            const Pending& next = pending.front();
            HashedFile hashed;
            if (!TakeNext(workers, hashedBytes, files, entry, next.name, hashed)) {
                // No file is held on another thread once the finish is sent.
                operation.Finish();
                return OP_CANCELLED;
            }
            ++entry;
            // A file that cannot be read, or changes while it is, is one line's verdict, not the list's.
            if (!hashed.opened)
                Note(report, AnythingAt(next.path) ? ChecklistReport::Unreadable : ChecklistReport::Missing, next.line,
                     next.name);
            else if (hashed.error)
                Note(report, ChecklistReport::Unreadable, next.line, next.name);
            else if (hashed.digits != next.digits)
                Note(report, ChecklistReport::Mismatch, next.line, next.name);
            else
                ++report.matched;
            pending.pop_front();
        }
        hashedBytes.Advance();
        report.listSigned = reader.Signed();
        report.otherAlgorithmLines = reader.OtherAlgorithmLines();
        if (reportUnlisted) {
            FolderWalk walk;
            const auto counted = [hWnd](std::uint64_t files) {
                SendFileProgress(hWnd, {0, files, {}});
                return !PollCancel();
            };
            if (!WalkPaths({folder}, folder, {listPath}, walk, counted)) {
                operation.Finish();
                return OP_CANCELLED;
            }
            for (const WalkedFile& file : walk.files) {
                // The list's companions: other lists beside it, of other algorithms or of the parts.
                if (file.name.find('/') == std::string::npos && IsChecksumListName(file.name))
                    continue;
                if (!listed.contains(NameKey(file.name)))
                    Note(report, ChecklistReport::Unlisted, 0, file.name);
            }
        }
        return OP_SUCCESS;
    } catch (const CFileException& error) {
        return Fail(error);
    }
}


OperationResult CLargeFile::WriteDigests(HWND hWnd, DigestAlgorithm algorithm, const FolderWalk& walk,
                                         DigestListReport& report)
{
    report = {};
    OperationScope operation(hWnd);
    ProgressMeter progress(hWnd, walk.totalBytes);
    const std::size_t count = walk.files.size();
    FileMeter files(hWnd, count);
    std::string lines;
    try {
        DigestWorkers workers;
        WorkersProgress hashedBytes(workers, progress);
        std::size_t given = 0;
        for (std::size_t index = 0; index < count; ++index) {
            // The workers are a few files ahead of the lines.
            for (; given < count && workers.HasRoom(); ++given)
                workers.Give({WalkedPath(walk, walk.files[given]), algorithm});
            HashedFile hashed;
            if (!TakeNext(workers, hashedBytes, files, index, walk.files[index].name, hashed)) {
                // No file is held on another thread once the finish is sent.
                operation.Finish();
                return OP_CANCELLED;
            }
            if (hashed.error) {
                report.unreadable.push_back(std::move(*hashed.error));
                continue;
            }
            lines += ChecksumLine(hashed.digits, walk.files[index].name);
            ++report.written;
            if (lines.size() >= kListWrite) {
                Write(lines.data(), lines.size());
                lines.clear();
            }
        }
        hashedBytes.Advance();
        Write(lines.data(), lines.size());
        if (!Flush([] { return PollCancel(); }))
            return OP_CANCELLED;
        return OP_SUCCESS;
    } catch (const CFileException& error) {
        return Fail(error);
    }
}
