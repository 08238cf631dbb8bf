#include "join/JoinJob.h"

#include "core/Catalogue.h"
#include "core/ChecksumList.h"
#include "core/LargeFile.h"
#include "core/Room.h"
#include "core/SetSums.h"
#include "join/PartSiblings.h"
#include "join/SetChecks.h"
#include "platform/MessageBox.h"
#include "platform/Path.h"

#include <algorithm>

namespace {

// Checks each source against the line of its checksum file that names it,
// and the joined file against the whole file's line, as the join copies them.
class JoinChecker : public SetSums {
public:
    JoinChecker(const SetChecks& checks, const std::vector<std::string>& sources)
        : SetSums(checks.algorithm), m_checks(checks)
    {
        for (const std::string& source : sources) {
            const auto listed = std::find_if(checks.parts.begin(), checks.parts.end(),
                                             [&](const ListedFile& part) { return SamePathText(part.path, source); });
            m_listed.push_back(listed == checks.parts.end() ? nullptr : &*listed);
        }
    }

    // The line that what was read did not match; none until one does not.
    const ListedFile* Failed() const { return m_failed; }

protected:
    bool PartSummed(std::size_t index, const std::string& digits) override
    {
        const ListedFile* listed = m_listed[index];
        if (listed != nullptr && digits != listed->digits)
            m_failed = listed;
        const std::optional<ListedFile>& whole = m_checks.whole;
        if (m_failed == nullptr && index + 1 == m_listed.size() && whole
            && ((whole->size && *whole->size != WholeLength()) || WholeDigits() != whole->digits))
            m_failed = &*whole;
        return m_failed == nullptr;
    }

private:
    const SetChecks& m_checks;
    std::vector<const ListedFile*> m_listed;
    const ListedFile* m_failed = nullptr;
};

// The checksum file of the set the first source is a part of, when one lies
// beside it; none after a box has said why the join cannot go on.
std::optional<SetChecks> FindChecks(const std::string& first, bool& refused)
{
    std::optional<SetChecks> checks;
    const std::optional<PartName> name = ParsePartName(first);
    try {
        if (name)
            checks = FindSetChecks(name->base);
    } catch (const CFileException& error) {
        ShowFileError(error);
        refused = true;
        return std::nullopt;
    }
    if (!checks)
        return std::nullopt;
    refused = true;
    const std::string list = ShownPath(checks->listPath);
    if (checks->badLine != 0) {
        ShowMessage(FormatString(IDS_CHECKSUM_LINE_REFUSED, static_cast<unsigned long long>(checks->badLine), list),
                    IDS_CAPTION_ERROR, MB_ICONINFORMATION);
        return std::nullopt;
    }
    if (!checks->missing.empty()) {
        const ListedFile& part = *checks->missing.front();
        ShowMessage(FormatString(IDS_PART_MISSING, ShownPath(part.path), static_cast<unsigned long long>(part.line), list),
                    IDS_CAPTION_ERROR, MB_ICONINFORMATION);
        return std::nullopt;
    }
    refused = false;
    return checks;
}

} // namespace

unsigned JoinThreadProc(const JoinJobInputs& inputs)
{
    bool refused = false;
    const std::optional<SetChecks> checks = FindChecks(inputs.arrSrcFiles.front(), refused);
    if (refused)
        return 1;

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
    if (!CheckRoom({FolderOfFile(inputs.strDstFile), 1, total, total, {inputs.strDstFile}}))
        return 1;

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
    std::optional<JoinChecker> checker;
    if (checks) {
        checker.emplace(*checks, inputs.arrSrcFiles);
        target.m_pCopyWatcher = &*checker;
    }
    const OperationResult result = target.JoinFiles(sources, inputs.hWnd);
    switch (result) {
    case OP_SUCCESS:
        if (checks)
            ShowMessage(FormatString(IDS_JOIN_MATCHES, ShownPath(checks->listPath)), IDS_CAPTION_PROMPT,
                        MB_ICONINFORMATION);
        else
            ShowMessage(IDS_JOIN_SUCCEEDED, IDS_CAPTION_PROMPT, MB_ICONINFORMATION);
        break;
    case OP_OPEN_FAILED:
        ShowFileError(IDS_SOURCE_OPEN_FAILED, *target.GetIoError());
        break;
    case OP_CANCELLED:
        break;
    case OP_FILES_DIFFER:
        // Only a checked join compares: with the lines of its checksum file.
        if (const ListedFile* failed = checker->Failed()) {
            const bool whole = checks->whole && failed == &*checks->whole;
            ShowMessage(FormatString(whole ? IDS_JOINED_FILE_DIFFERS : IDS_PART_DIFFERS,
                                     ShownPath(whole ? inputs.strDstFile : failed->path),
                                     static_cast<unsigned long long>(failed->line), ShownPath(checks->listPath)),
                        IDS_CAPTION_ERROR, MB_ICONINFORMATION);
        }
        break;
    // A join creates nothing more: every other result is a file error.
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
