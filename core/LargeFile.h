// The file object on which the four operations run. Each operation's body
// lives in its own folder (split/, join/, compare/, checksum/).
#pragma once

#include "core/Protocol.h"
#include "platform/File.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CLargeFile : public CFile {
public:
    ~CLargeFile() override = default;

    // Appends the sources in order to this file, open for writing.
    virtual OperationResult JoinFiles(const std::vector<std::string>& srcFiles, HWND hWnd, std::uint64_t ullTotal);
    // Copies this file, open for reading, into parts named basePath.0001 on.
    virtual OperationResult SplitFile(std::uint32_t nPartCount, const std::string& strBasePath, HWND hWnd);
    // Compares this file, open for reading, with the file at strSecondFile.
    virtual OperationResult CompareFile(const std::string& strSecondFile, HWND hWnd);
    // Puts 32 hexadecimal digits and a NUL into szDigest; nonzero on success.
    virtual int CalculateMD5(HWND hWnd, const std::string& strText, bool bFromFile, bool bUpperCase, char szDigest[33]);

    // What made the last operation return OP_IO_FAILED.
    const std::optional<CFileException>& GetIoError() const { return m_ioError; }

    std::uint64_t m_ullPartSize = 0;

protected:
    // Ends an operation after a read or write error: keeps the error and,
    // once the operation has started, tells the dialog it has finished.
    OperationResult FailIo(const CFileException& error, HWND hWnd, bool started = true);

private:
    std::optional<CFileException> m_ioError;
};
