#include "join/JoinJob.h"

#include "core/Catalogue.h"
#include "core/LargeFile.h"
#include "platform/MessageBox.h"

#include <algorithm>

unsigned JoinThreadProc(const JoinJobInputs& inputs)
{
    // First pass: every source must open; their lengths make the total.
    std::uint64_t total = 0;
    std::vector<JoinSource> sources;
    std::vector<FileIdentity> identities;
    for (const std::string& path : inputs.arrSrcFiles) {
        CFile probe;
        CFileException openError;
        if (!probe.Open(path, CFile::openReadExclusive, &openError)) {
            ShowFileError(openError);
            return 1;
        }
        try {
            sources.push_back({path, probe.GetLength()});
            identities.push_back(probe.GetIdentity());
        } catch (const CFileException& readError) {
            ShowFileError(readError);
            return 1;
        }
        total += sources.back().length;
    }

    // Creating the destination empties it: it must not be one of the sources,
    // however its path is written. Asked before the confirmation, and again
    // of the opened file, since the name may change meanwhile.
    const auto isSource = [&identities](const FileIdentity& identity) {
        return std::find(identities.begin(), identities.end(), identity) != identities.end();
    };
    const auto refuseSource = [] {
        ShowMessage(IDS_DESTINATION_IS_SOURCE, IDS_CAPTION_ERROR, MB_ICONINFORMATION);
        return 1u;
    };
    if (FileIdentity existing; GetFileIdentity(inputs.strDstFile, existing) && isSource(existing))
        return refuseSource();

    const int count = static_cast<int>(inputs.arrSrcFiles.size());
    if (ShowMessage(FormatString(IDS_CONFIRM_JOIN, count, static_cast<unsigned long long>(total)),
                    IDS_CAPTION_PROMPT, MB_OKCANCEL)
        != IDOK) {
        SendOperationState(inputs.hWnd, false);
        return 1;
    }

    CLargeFile target;
    CFileException openError;
    if (!target.Open(inputs.strDstFile, CFile::openCreateExclusive | CFile::modeNoTruncate, &openError)) {
        ShowFileError(IDS_DESTINATION_OPEN_FAILED, openError);
        return 1;
    }
    try {
        // Refused even when empty: the join would write the sources before
        // it into it. A file that merely reuses the number of a deleted
        // source loses nothing by being refused.
        if (isSource(target.GetIdentity()))
            return refuseSource();
        target.SetLength(0);
    } catch (const CFileException& error) {
        ShowFileError(error);
        return 1;
    }
    const OperationResult result = target.JoinFiles(sources, inputs.hWnd);
    switch (result) {
    case OP_SUCCESS:
        ShowMessage(IDS_JOIN_SUCCEEDED, IDS_CAPTION_PROMPT, MB_ICONINFORMATION);
        break;
    case OP_OPEN_FAILED:
        ShowFileError(IDS_SOURCE_OPEN_FAILED, *target.GetIoError());
        break;
    case OP_CANCELLED:
        break;
    // A join creates nothing more and compares nothing: every other result is a file error.
    case OP_FILES_DIFFER:
    case OP_CREATE_FAILED:
    case OP_IO_FAILED:
        ShowFileError(*target.GetIoError());
        break;
    }
    // The destination stays locked until the result box is dismissed. Every
    // error that matters is known by then: a joined file is flushed before
    // its success is shown, and after a failure or a cancel the box has told.
    target.Abort();
    return result == OP_SUCCESS ? 0 : 1;
}
