#include "join/JoinJob.h"

#include "core/Catalogue.h"
#include "core/LargeFile.h"
#include "platform/MessageBox.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

namespace {

struct FileIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const struct stat& st)
{
    return {st.st_dev, st.st_ino};
}

} // namespace

unsigned JoinThreadProc(const JoinJobInputs& inputs)
{
    // First pass: every source must open; their lengths make the total.
    std::uint64_t total = 0;
    std::vector<FileIdentity> sources;
    for (const std::string& path : inputs.arrSrcFiles) {
        std::error_code error;
        CFile probe;
        struct stat st {};
        if (!std::filesystem::exists(path, error) || !probe.Open(path, CFile::openReadExclusive)
            || ::fstat(probe.GetHandle(), &st) != 0) {
            ShowMessage(FormatString(IDS_NAMED_OPEN_FAILED, path), IDS_CAPTION_ERROR, MB_ICONINFORMATION);
            return 1;
        }
        try {
            total += probe.GetLength();
        } catch (const CFileException& readError) {
            ShowFileError(readError);
            return 1;
        }
        sources.push_back(IdentityOf(st));
    }

    // Creating the destination empties it: it must not be one of the sources,
    // however its path is written.
    struct stat destination {};
    if (::stat(inputs.strDstFile.c_str(), &destination) == 0
        && std::find(sources.begin(), sources.end(), IdentityOf(destination)) != sources.end()) {
        ShowMessage(IDS_DESTINATION_IS_SOURCE, IDS_CAPTION_ERROR, MB_ICONINFORMATION);
        return 1;
    }

    const int count = static_cast<int>(inputs.arrSrcFiles.size());
    if (ShowMessage(FormatString(IDS_CONFIRM_JOIN, count, static_cast<unsigned long long>(total)),
                    IDS_CAPTION_PROMPT, MB_OKCANCEL)
        != IDOK) {
        SendOperationState(inputs.hWnd, false);
        return 1;
    }

    CLargeFile target;
    if (!target.Open(inputs.strDstFile, CFile::openCreateExclusive)) {
        ShowMessage(IDS_DESTINATION_OPEN_FAILED, IDS_CAPTION_ERROR, MB_ICONINFORMATION);
        return 1;
    }
    const OperationResult result = target.JoinFiles(inputs.arrSrcFiles, inputs.hWnd, total);
    switch (result) {
    case OP_OPEN_FAILED:
        ShowMessage(IDS_SOURCE_OPEN_FAILED, IDS_CAPTION_ERROR, MB_ICONINFORMATION);
        break;
    case OP_CANCELLED:
        break;
    case OP_IO_FAILED:
        ShowFileError(*target.GetIoError());
        break;
    default:
        ShowMessage(IDS_JOIN_SUCCEEDED, IDS_CAPTION_PROMPT, MB_ICONINFORMATION);
        break;
    }
    // The destination stays locked until the result box is dismissed.
    try {
        target.Close();
    } catch (const CFileException& closeError) {
        ShowFileError(closeError);
        return 1;
    }
    return result == OP_SUCCESS ? 0 : 1;
}
