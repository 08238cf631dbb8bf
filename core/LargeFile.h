// The file object on which the four operations run. Each operation's body
// lives in its own folder (split/, join/, compare/, checksum/).
#pragma once

#include "core/Protocol.h"
#include "platform/Digest.h"
#include "platform/File.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A join source as the join measured it before asking to go ahead.
struct JoinSource {
    std::string path;
    std::uint64_t length = 0;
};

// Sees every byte a split or a join copies, in the copy's own pass, file by
// file: to hash the parts and the whole file without reading them again.
class CopyWatcher {
public:
    virtual ~CopyWatcher() = default;
    // Where the next block is to be read: the copy's own block, unless the
    // watcher keeps reading the bytes after Copied has returned.
    virtual void* Buffer(void* own) { return own; }
    // The next bytes of the part or join source being copied, in the block
    // Buffer gave.
    virtual void Copied(const void* bytes, std::size_t count) = 0;
    // Part or source number index (from 0) has been copied whole. False ends
    // the operation with OP_FILES_DIFFER: it is not the file it should be.
    virtual bool Ended(std::size_t index) = 0;
};

// Where two files that differ first do, as cmp counts: from byte 1.
struct CompareDifference {
    std::uint64_t offset = 0;
    // Where one file is the start of the other: 1 when the first is the
    // shorter, 2 the second, 0 neither.
    int shorterFile = 0;
    std::uint64_t shorterLength = 0;
};

// What a check of a checksum file's list found: every count, and the first
// lines that are no match, by number and name.
struct ChecklistReport {
    enum Kind { Mismatch, Missing, Unreadable, Malformed, kKinds };
    struct Problem {
        Kind kind;
        std::uint64_t line;
        std::string name;
    };
    // No report grows without bound, whatever the list holds.
    static constexpr std::size_t kListedProblems = 20;

    std::uint64_t matched = 0;
    std::uint64_t counts[kKinds] = {};
    std::vector<Problem> problems;
    // The list was signed in clear text; the signature was not checked.
    bool listSigned = false;
    // Lines passed over as of an algorithm this program does not compute.
    std::uint64_t otherAlgorithmLines = 0;
};

class CLargeFile : public CFile {
public:
    ~CLargeFile() override = default;

    // Appends the sources in order to this file, open for writing, and puts
    // it on stable storage.
    virtual OperationResult JoinFiles(const std::vector<JoinSource>& srcFiles, HWND hWnd);
    // Copies this file, open for reading, from where it stands into at most
    // nPartCount parts named basePath.0001 on, and puts them on stable storage.
    virtual OperationResult SplitFile(std::uint32_t nPartCount, const std::string& strBasePath, HWND hWnd);
    // Compares this file, open for reading, with the file at strSecondFile.
    virtual OperationResult CompareFile(const std::string& strSecondFile, HWND hWnd);
    // Puts the digest's 2 * DigestSize(algorithm) hexadecimal digits and a
    // NUL into szDigest; nonzero on success. A failure empties szDigest
    // before the finish is sent; a cancel leaves it as given.
    virtual int CalculateDigest(HWND hWnd, DigestAlgorithm algorithm, const std::string& strText, bool bFromFile,
                                bool bUpperCase, char* szDigest);
    // The same for MD5: 32 hexadecimal digits and a NUL into szDigest.
    int CalculateMD5(HWND hWnd, const std::string& strText, bool bFromFile, bool bUpperCase, char szDigest[33]);
    // Checks every file this checksum file, open for reading, names, one
    // after the other, against its line; OP_SUCCESS once the list has been
    // read to its end, whatever the files' verdicts.
    virtual OperationResult CheckDigests(HWND hWnd, ChecklistReport& report);

    // What made the last operation fail: a file that did not open, a read or
    // write error, or a file that changed while it was read.
    const std::optional<CFileException>& GetIoError() const { return m_ioError; }
    // Where the files of the last compare that found a difference differ, when it is known.
    const std::optional<CompareDifference>& GetDifference() const { return m_difference; }

    std::uint64_t m_ullPartSize = 0;
    // When set, split and join pass every byte through it; none by default.
    CopyWatcher* m_pCopyWatcher = nullptr;

protected:
    // Keeps the error that ends the operation and returns the result for it.
    OperationResult Fail(const CFileException& error, OperationResult result = OP_IO_FAILED);

    // Throws a changedError for file when position, where its reading has
    // come to, counted from the start of the file wherever the reading
    // began, shows that it no longer has the length measured at the start:
    // bytes beyond it, or, once its reading has ended, an end elsewhere or a
    // new length.
    static void CheckLength(const CFile& file, std::uint64_t length, std::uint64_t position, bool ended);

    // Copies up to count bytes from source to target as CFile::CopyTo does;
    // with a watcher, through buffer, where the watcher sees them.
    std::size_t CopyBlock(CFile& source, CFile& target, void* buffer, std::size_t count);

    // Feeds digest the bytes from where this file stands to its end,
    // length long as measured, block by block, advancing progress. OP_SUCCESS,
    // OP_CANCELLED on a cancel request, OP_IO_FAILED when the digest service
    // refuses a block; throws read errors and changes.
    OperationResult HashRest(CDigest& digest, ProgressMeter& progress, std::uint64_t length);

private:
    std::optional<CFileException> m_ioError;
    std::optional<CompareDifference> m_difference;
};
