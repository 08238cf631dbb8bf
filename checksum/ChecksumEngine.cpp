#include "core/BlockReader.h"
#include "core/ChecksumList.h"
#include "core/LargeFile.h"

#include "platform/Path.h"

#include <cstring>
#include <optional>

OperationResult CLargeFile::HashRest(CDigest& digest, ProgressMeter& progress, std::uint64_t length)
{
    std::uint64_t position = GetPosition();
    // Uncached bytes come through the page cache with the system's
    // read-ahead, which keeps several requests in flight where the reading
    // thread asks for one at a time: SHA-256 of a cold 1 GiB file at
    // 1,363 MB/s, where direct reads came to 946, and a checked list of
    // such files at 1,301 instead of 1,010.
    StreamUncached();
    BlockReader reader(*this, length > position ? length - position : 0);
    // Until a read brings nothing: a whole number of blocks takes one more read.
    for (;;) {
        const std::span<const std::byte> block = reader.Wait();
        if (block.empty())
            break;
        // The next block comes from the disk while this one is hashed.
        reader.ReadNext();
        if (!digest.Update(block.data(), block.size()))
            return OP_IO_FAILED;
        progress.Advance(block.size());
        position += block.size();
        // A file that grows while it is read would never end: stop once it is past its length.
        CheckLength(*this, length, position, false);
        // Every block is a poll point, the last short one too.
        if (PollCancel())
            return OP_CANCELLED;
    }
    // A digest of some bytes of one version and some of another is no digest.
    CheckLength(*this, length, position, true);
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

// Records one line that is no match; only the first few are kept by name.
void Note(ChecklistReport& report, ChecklistReport::Kind kind, std::uint64_t line, const std::string& name)
{
    ++report.counts[kind];
    if (report.problems.size() < ChecklistReport::kListedProblems)
        report.problems.push_back({kind, line, name});
}

} // namespace

OperationResult CLargeFile::CheckDigests(HWND hWnd, ChecklistReport& report)
{
    report = {};
    const std::string& listPath = GetFilePath();
    try {
        // A first reading of the list measures the files it names, for one
        // progress bar over them all; the files are opened only to be hashed.
        const std::uint64_t listStart = GetPosition();
        std::uint64_t total = 0;
        ChecksumListReader::Line line;
        for (ChecksumListReader measure(*this); measure.Next(line);) {
            if (!line.entry)
                continue;
            if (const PathEntry entry = EntryAt(ListedPath(listPath, line.entry->name)); entry.kind == PathEntry::File)
                total += entry.size;
        }
        Seek(static_cast<std::int64_t>(listStart), begin);
        OperationScope operation(hWnd);
        ProgressMeter progress(hWnd, total);
        ChecksumListReader reader(*this);
        while (reader.Next(line)) {
            if (!line.entry) {
                Note(report, ChecklistReport::Malformed, line.number, {});
                continue;
            }
            const std::string& name = line.entry->name;
            const std::string path = ListedPath(listPath, name);
            CLargeFile file;
            CFileException openError;
            if (!file.Open(path, CFile::openReadExclusive, &openError)) {
                Note(report, AnythingAt(path) ? ChecklistReport::Unreadable : ChecklistReport::Missing, line.number, name);
                continue;
            }
            CDigest digest(line.entry->digest.algorithm);
            unsigned char value[CDigest::kMaxDigestSize];
            OperationResult result = OP_IO_FAILED;
            try {
                result = digest ? file.HashRest(digest, progress, file.GetLength()) : OP_IO_FAILED;
            } catch (const CFileException&) {
                // A file that cannot be read, or changes while it is, is one line's verdict, not the list's.
            }
            if (result == OP_CANCELLED) {
                operation.Finish();
                return OP_CANCELLED;
            }
            if (result != OP_SUCCESS || !digest.Final(value))
                Note(report, ChecklistReport::Unreadable, line.number, name);
            else if (HexDigits(value, digest.Size(), false) != line.entry->digest.digits)
                Note(report, ChecklistReport::Mismatch, line.number, name);
            else
                ++report.matched;
        }
        report.listSigned = reader.Signed();
        report.otherAlgorithmLines = reader.OtherAlgorithmLines();
        return OP_SUCCESS;
    } catch (const CFileException& error) {
        return Fail(error);
    }
}
