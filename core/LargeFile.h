// The file object on which the four operations run. Each operation's body
// lives in its own folder (split/, join/, compare/, checksum/).
#pragma once

#include "core/FolderWalk.h"
#include "core/Protocol.h"
#include "platform/Digest.h"
#include "platform/File.h"

#include <cstdint>
#include <functional>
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

// What a check of a checksum file's list found: every count, and every line
// that is no match, by number and name.
struct ChecklistReport {
    enum Kind { Mismatch, Missing, Unreadable, Malformed, Unlisted, kKinds };
    struct Problem {
        Kind kind;
        // 0 for Unlisted.
        std::uint64_t line;
        std::string name;
    };

    std::uint64_t matched = 0;
    std::uint64_t counts[kKinds] = {};
    // Every problem, in the order found, Unlisted ones last (names relative
    // to the list's folder, '/' between folders).
    std::vector<Problem> problems;
    // The list was signed in clear text; the signature was not checked.
    bool listSigned = false;
    // Lines passed over as of an algorithm this program does not compute.
    std::uint64_t otherAlgorithmLines = 0;
};

// What hashing many files into a list found.
struct DigestListReport {
    // Lines written.
    std::uint64_t written = 0;
    // Files that could not be opened or read, or changed while they were
    // read: no line for them. Every one, with its path and the system's reason.
    std::vector<CFileException> unreadable;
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
    // read to its end, whatever the files' verdicts. With reportUnlisted,
    // once the list is checked, the files under the list's folder that no
    // line names are reported as Unlisted (the list itself and checksum
    // lists beside it excepted).
    virtual OperationResult CheckDigests(HWND hWnd, ChecklistReport& report, bool reportUnlisted = false);
    // On this list's file, open for writing (under its temporary name):
    // hashes every file of walk in the walk's order with algorithm, and
    // writes "digits  name" lines as the system tools write them
    // (ChecksumLine), then flushes the list. Progress over walk.totalBytes;
    // WM_OPERATION_FILE as it goes; cancel between blocks. OP_SUCCESS once
    // every file was tried (some may be in report.unreadable); OP_CANCELLED;
    // OP_IO_FAILED when the list could not be written (GetIoError says why).
    // The job renames the list into place.
    virtual OperationResult WriteDigests(HWND hWnd, DigestAlgorithm algorithm, const FolderWalk& walk,
                                         DigestListReport& report);

    // Feeds digest the bytes of file, open, from where it stands to its end,
    // length long as measured, block by block, on any thread: advanced is
    // told of every block hashed, and ends the hashing with OP_CANCELLED when
    // it returns false. OP_IO_FAILED when the digest service refuses a
    // block; throws read errors and changes. Read by a reading thread of
    // its own unless readingThread is false (see BlockReader).
    static OperationResult HashBlocks(CFile& file, CDigest& digest, std::uint64_t length,
                                      const std::function<bool(std::size_t bytes)>& advanced, bool readingThread = true);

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

    // HashBlocks of this file, advancing progress: OP_CANCELLED on a cancel
    // request, polled after every block.
    OperationResult HashRest(CDigest& digest, ProgressMeter& progress, std::uint64_t length);

private:
    std::optional<CFileException> m_ioError;
    std::optional<CompareDifference> m_difference;
};
