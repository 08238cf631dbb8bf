// Stands in for the class library's CFile and CFileException on POSIX file
// descriptors. Every open is exclusive: flock(LOCK_EX | LOCK_NB) is taken on
// it, so two opens of one file refuse each other, also inside one process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

// An operating-system error in the middle of a read, write or close.
class CFileException : public std::exception {
public:
    enum Cause { readError, writeError };

    CFileException(Cause cause, std::string path, int error);

    Cause GetCause() const { return m_cause; }
    const std::string& GetPath() const { return m_path; }
    int GetError() const { return m_error; }
    // The system's own words for the error, such as "No space left on device".
    std::string GetReason() const;
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    Cause m_cause;
    std::string m_path;
    int m_error;
    std::string m_what;
};

class CFile {
public:
    static constexpr unsigned modeRead = 0x0000;
    static constexpr unsigned modeWrite = 0x0001;
    static constexpr unsigned shareExclusive = 0x0010;
    static constexpr unsigned modeCreate = 0x1000;
    static constexpr unsigned modeNoTruncate = 0x2000;

    // The two ways every file of the program is opened.
    static constexpr unsigned openReadExclusive = modeRead | shareExclusive | modeNoTruncate; // 8208
    static constexpr unsigned openCreateExclusive = modeWrite | shareExclusive | modeCreate;  // 4113

    CFile() = default;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    virtual ~CFile();

    // Returns false, and throws nothing, when the file cannot be opened: missing,
    // a directory, or held by another opener. A created file is emptied only
    // once its lock is held, so a file held elsewhere keeps every byte.
    virtual bool Open(const std::string& path, unsigned flags);
    // Fewer bytes than asked only at the end of the file; throws on error.
    virtual std::size_t Read(void* buffer, std::size_t count);
    // Writes every byte or throws (a full disk included).
    virtual void Write(const void* buffer, std::size_t count);
    virtual std::uint64_t GetLength() const;
    // Throws when the system reports that written data could not be stored.
    virtual void Close();

    bool IsOpen() const { return m_fd >= 0; }
    const std::string& GetFilePath() const { return m_path; }
    int GetHandle() const { return m_fd; }

private:
    int m_fd = -1;
    bool m_writing = false;
    std::string m_path;
};
