// Stands in for the class library's CFile and CFileException on POSIX file
// descriptors. Every open is exclusive where the file system allows it:
// flock(LOCK_EX | LOCK_NB) is taken on it, so two opens of one file refuse
// each other, also inside one process. Only regular files are opened.
// On Windows (platform/win32/File.cpp) the same class is CreateFileW with
// share mode 0, and paths are UTF-8 inside, UTF-16 to the system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// An operating-system error on a file, or a file that changed under the
// program while it was being read.
class CFileException : public std::exception {
public:
    enum Cause { openError, readError, writeError, changedError };

    CFileException() = default;
    // The reason is the system's own text for error.
    CFileException(Cause cause, std::string path, int error);
    // For refusals that the system has no number for.
    CFileException(Cause cause, std::string path, std::string reason);

    // The file is held by another open, of this program or another.
    static CFileException InUse(std::string path);
    // Whether this is that refusal.
    bool IsInUse() const;
    // The file no longer has the length it had when its reading began.
    static CFileException Changed(std::string path);
    // The file at path is, under another name, the file at other.
    static CFileException SameFile(std::string path, const std::string& other);

    Cause GetCause() const { return m_cause; }
    const std::string& GetPath() const { return m_path; }
    // The system's error number, or 0 for a refusal it has no number for.
    int GetError() const { return m_error; }
    // The system's own words for the error, such as "No space left on device".
    const std::string& GetReason() const { return m_reason; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    Cause m_cause = openError;
    std::string m_path;
    int m_error = 0;
    std::string m_reason;
    std::string m_what;
};

// What makes two paths the same file, however each is spelled.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // Where the file system's own numbers cannot tell files apart (Windows
    // redirectors that report every file as number 0, or reuse numbers),
    // the path the system resolves the open file to; else empty.
    std::string finalPath;
    bool operator==(const FileIdentity&) const = default;
};

// Answers, between two steps of a long wait, whether to give it up.
using StopRequest = std::function<bool()>;

class CFile {
public:
    static constexpr unsigned modeRead = 0x0000;
    static constexpr unsigned modeWrite = 0x0001;
    static constexpr unsigned shareExclusive = 0x0010;
    static constexpr unsigned modeCreate = 0x1000;
    static constexpr unsigned modeNoTruncate = 0x2000;

    enum SeekPosition { begin = 0, current = 1, end = 2 };

    // The two ways every file of the program is opened.
    static constexpr unsigned openReadExclusive = modeRead | shareExclusive | modeNoTruncate; // 8208
    static constexpr unsigned openCreateExclusive = modeWrite | shareExclusive | modeCreate;  // 4113

    CFile() = default;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    virtual ~CFile();

    // Returns false, and throws nothing, when the file cannot be opened:
    // missing, not a regular file, or held by another opener; pError, when
    // given, then says which file and why. The open never waits. A created
    // file is emptied only once its lock is held, so a file held elsewhere
    // keeps every byte.
    virtual bool Open(const std::string& path, unsigned flags, CFileException* pError = nullptr);
    // Opens copy, which must be closed, as a second handle of this open
    // file: one position and one lock for both, held until both are closed,
    // so a read through copy may go on after this file is closed; copy
    // streams uncached bytes if this file does. False, and copy left closed,
    // when the system has no handle to spare.
    bool Duplicate(CFile& copy) const;
    // Fewer bytes than asked only at the end of the file; throws on error.
    // On Linux, bytes that are not in the page cache are read straight from
    // the disk (O_DIRECT) where the buffer, the count and the position allow
    // it and the file system takes it, and leave nothing cached behind, in
    // requests of a few MiB where none of that much is cached, or streamed
    // (see StreamUncached); cached bytes are copied from the cache.
    virtual std::size_t Read(void* buffer, std::size_t count);
    // Writes every byte or throws (a full disk included). On Linux, written
    // bytes go on to the disk, and out of the page cache, in steps of a few
    // MiB while the writing goes on; the flush still decides that they are
    // stored.
    virtual void Write(const void* buffer, std::size_t count);
    // Reads up to count bytes and writes them to target, as Read then Write
    // would, and with their errors; inside the kernel where the two file
    // systems allow it, else through buffer, which holds count bytes.
    std::size_t CopyTo(CFile& target, void* buffer, std::size_t count);
    // Asks the system to start reading the next bytes while the caller
    // works on those it has, where reads go through the page cache: a hint
    // would fill the cache with what direct reads leave out of it.
    void ReadAhead(std::size_t count);
    // From now on, a read past the page cache asks the disk for no more
    // than the caller asked: for a caller that works on each block while
    // the next is read, whom a long request would keep waiting. On Windows
    // every read is so.
    void ReadBlockByBlock();
    // From now on, bytes of which nothing is cached are read through the
    // page cache, which the system reads on ahead of them, and leave it
    // again behind the reading: for a copy, whose writing the reading then
    // overlaps, and for a compare or a digest, for which the system keeps
    // more of the disk's requests in flight than one reader would. On
    // Windows nothing.
    void StreamUncached();
    virtual std::uint64_t GetLength() const;
    // Where the next read or write starts, from the start of the file.
    std::uint64_t GetPosition() const;
    // Moves that place; returns where it now is.
    std::uint64_t Seek(std::int64_t offset, SeekPosition from);
    // Cuts or extends the file, open for writing, to length bytes.
    void SetLength(std::uint64_t length);
    FileIdentity GetIdentity() const;
    // Puts what was written, and the file's name, on stable storage; throws a
    // write error when the system cannot. A long flush goes in steps, and
    // asks stop before each: false, with nothing more done, when it says so.
    // On Linux the flushed pages then leave the page cache.
    virtual bool Flush(const StopRequest& stop = {});
    // For a file that FlushFiles will put on stable storage once it is
    // closed. On Windows, this is the whole flush, through this open: a
    // reopen for writing later could be refused while another program
    // reads the file. On Linux nothing: FlushFiles starts them all at once.
    void StartFlush();
    // Throws when the system reports that written data that was not flushed
    // could not be stored.
    virtual void Close();
    // Closes and ignores every error: for a file whose contents no longer matter.
    void Abort();

    const std::string& GetFilePath() const { return m_path; }
#ifdef _WIN32
    bool IsOpen() const { return m_handle != nullptr; }
    // The system's HANDLE.
    void* GetHandle() const { return m_handle; }
#else
    bool IsOpen() const { return m_fd >= 0; }
    int GetHandle() const { return m_fd; }
#endif

private:
    std::size_t ReadFully(void* buffer, std::size_t count);
    void WriteFully(const void* buffer, std::size_t count);
#ifndef _WIN32
    // How a read goes: copied from the page cache, straight from the disk,
    // through the cache and out of it again, or through the stream.
    enum class ReadRoute { Cached, Direct, Passing, Streamed };
    // Chooses the route of the next read of count bytes into buffer, and
    // readies the descriptor for it. For a read that passes, cachedPages,
    // when given, receives which pages from the one that holds the first
    // byte on were cached before it.
    ReadRoute RouteRead(const void* buffer, std::size_t count, unsigned char* cachedPages = nullptr);
    // False when the file system refuses the change.
    bool SetReadsDirect(bool direct);
    // Sends what was written to the disk in steps as it is written.
    void WriteBehind();
    // Reads into buffer until count bytes have come or the file has ended,
    // from offset, or from the file's position when offset is negative;
    // past the page cache while direct, and through it from where the file
    // system refuses that or a short read leaves the disk's block boundary.
    std::size_t ReadUntil(char* buffer, std::size_t count, std::int64_t offset, bool direct);
    // Reads, in one request straight from the disk, the chunk that starts
    // at the file's position, when none of it is cached; false when it
    // does not.
    bool FillChunk();
    // Copies up to count bytes from the file's position out of the chunk
    // into buffer, and moves the position past them; false, with nothing
    // done, when the chunk does not hold them.
    bool ReadFromChunk(void* buffer, std::size_t count, std::size_t& served);
    // Whether a read of count bytes from at goes through the stream: bytes
    // of which nothing was cached, read ahead by the system and let go of
    // behind the reading. Extends the stream the bytes are in, or, with
    // start, starts one where they are; last, where they end the file, with
    // no step past them checked.
    bool StreamFor(std::uint64_t at, std::size_t count, bool start, bool last = false);
    // Lets the streamed pages before the file's position leave the page
    // cache, a whole step at a time.
    void ForgetStreamed();
    // Lets every page the stream checked leave the page cache, copied or
    // not; the next copy starts a new one.
    void EndStream();
#endif

#ifdef _WIN32
    void* m_handle = nullptr;
#else
    int m_fd = -1;
    // Cleared once the kernel has said it cannot copy from this file.
    bool m_copyInKernel = true;
    // Cleared once the file system has refused to read this file past the page cache.
    bool m_directPossible = true;
    // Set while written steps are sent to the disk as they fill, from the
    // start of the file up to m_sentTo.
    bool m_writeBehind = false;
    std::uint64_t m_sentTo = 0;
    bool m_readsChunks = true;
    bool m_streamsUncached = false;
    // Bytes read from the disk ahead of the caller, handed out block by block.
    struct Chunk {
        std::unique_ptr<std::byte, void (*)(void*)> data{nullptr, nullptr};
        std::uint64_t start = 0;
        std::size_t length = 0;
    } m_chunk;
    // Pages found all cached at once, from start to end, which reads within
    // take from the cache unchecked.
    struct CachedRun {
        std::uint64_t start = 0;
        std::uint64_t end = 0;
    } m_cachedRun;
    // Pages found uncached up to checked, before the copy could read them,
    // of which those before forgotten have left the cache again; ended once
    // the step after checked was found to hold cached pages.
    struct Stream {
        std::uint64_t forgotten = 0;
        std::uint64_t checked = 0;
        bool ended = false;
    } m_stream;
#endif
    // Written since the last flush: a close error may mean lost bytes.
    bool m_unflushed = false;
    std::string m_path;
};

// The identity of the file at path, without opening it; false when there is none.
bool GetFileIdentity(const std::string& path, FileIdentity& identity);

// Puts every file in paths, written, given StartFlush and closed, on stable
// storage with their names; throws a write error naming the first that
// fails. Asks stop before each file (and each step of a long one): false,
// with the rest not known to be stored, when it says so.
bool FlushFiles(const std::vector<std::string>& paths, const StopRequest& stop = {});

// Gives the closed file at from the name to, in place of any file there, in
// one step: no moment without a file at to, and never half of either. The
// new name is on stable storage when it returns. Throws a write error that
// names to.
void RenameOver(const std::string& from, const std::string& to);
// Takes away the closed file at path, one the program made and will not
// finish; false when it cannot (it may already be gone).
bool RemoveFile(const std::string& path);
