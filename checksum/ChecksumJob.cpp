#include "checksum/ChecksumJob.h"

#include "core/Catalogue.h"
#include "core/LargeFile.h"
#include "platform/MessageBox.h"
#include "platform/Path.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

// Opens the file for reading alone; says why in a box and returns false when it cannot.
bool OpenOrSay(CFile& file, const std::string& path)
{
    CFileException error;
    if (file.Open(path, CFile::openReadExclusive, &error))
        return true;
    ShowFileError(IDS_FILE_OPEN_FAILED, error);
    return false;
}

// Finds the line of the checksum file listPath for the file at path; says
// why in a box and returns false when there is none.
bool FindListedDigest(const std::string& listPath, const std::string& path, ExpectedDigest& expected,
                      std::string& source, bool& listSigned)
{
    CFile list;
    if (!OpenOrSay(list, listPath))
        return false;
    try {
        ChecksumListReader reader(list);
        ChecksumListReader::Line line;
        while (reader.Next(line)) {
            // A line that does not parse may be the file's own.
            if (!line.entry) {
                ShowMessage(FormatString(IDS_LIST_LINE_MALFORMED, static_cast<unsigned long long>(line.number), listPath),
                            IDS_CAPTION_ERROR, MB_ICONINFORMATION);
                return false;
            }
            if (SamePathText(FoundListedPath(listPath, *line.entry), path)) {
                expected = line.entry->digest;
                listSigned = reader.Signed();
                source = FormatString(IDS_EXPECTED_FROM_LINE, static_cast<unsigned long long>(line.number), listPath);
                return true;
            }
        }
    } catch (const CFileException& readError) {
        ShowFileError(readError);
        return false;
    }
    ShowMessage(FormatString(IDS_LIST_HAS_NO_LINE, listPath, path), IDS_CAPTION_ERROR, MB_ICONINFORMATION);
    return false;
}

// The box names this many of each kind; the report saved names every one.
constexpr std::size_t kShownProblems = 20;

// The line of a report for one problem of a list's check.
std::string ProblemLine(const ChecklistReport::Problem& problem)
{
    switch (problem.kind) {
    case ChecklistReport::Mismatch:
        return FormatString(IDS_CHECK_MISMATCH, ShownListName(problem.name));
    case ChecklistReport::Missing:
        return FormatString(IDS_CHECK_MISSING, ShownListName(problem.name));
    case ChecklistReport::Unreadable:
        return FormatString(IDS_CHECK_UNREADABLE, ShownListName(problem.name));
    case ChecklistReport::Unlisted:
        return FormatString(IDS_CHECK_UNLISTED, ShownListName(problem.name));
    case ChecklistReport::Malformed:
    case ChecklistReport::kKinds:
        break;
    }
    return FormatString(IDS_CHECK_MALFORMED, static_cast<unsigned long long>(problem.line));
}

// How many files match; where a kind has more names than the box shows, or
// unlisted files were asked for, how many of each kind there are; then by
// kind the first names (at most limit of each) and how many more.
std::string CheckReport(const ChecklistReport& report, bool reportUnlisted, std::size_t limit)
{
    const std::uint64_t* counts = report.counts;
    const std::uint64_t files = report.matched + counts[ChecklistReport::Mismatch] + counts[ChecklistReport::Missing]
                              + counts[ChecklistReport::Unreadable];
    std::string text = FormatString(IDS_CHECK_MATCHED, static_cast<unsigned long long>(report.matched),
                                    static_cast<unsigned long long>(files));
    if (reportUnlisted || std::any_of(counts, counts + ChecklistReport::kKinds,
                                      [](std::uint64_t count) { return count > kShownProblems; })) {
        text += "\n" + FormatString(IDS_CHECK_COUNTS, static_cast<unsigned long long>(counts[ChecklistReport::Mismatch]),
                                    static_cast<unsigned long long>(counts[ChecklistReport::Missing]),
                                    static_cast<unsigned long long>(counts[ChecklistReport::Unreadable]));
        if (reportUnlisted)
            text += " " + FormatString(IDS_CHECK_UNLISTED_COUNT,
                                       static_cast<unsigned long long>(counts[ChecklistReport::Unlisted]));
    }
    // A line that does not parse may hide a file: it is said before the files that could not be read.
    for (const ChecklistReport::Kind kind : {ChecklistReport::Mismatch, ChecklistReport::Missing,
                                             ChecklistReport::Malformed, ChecklistReport::Unreadable,
                                             ChecklistReport::Unlisted}) {
        std::uint64_t shown = 0;
        for (const ChecklistReport::Problem& problem : report.problems)
            if (problem.kind == kind && shown < limit) {
                text += "\n" + ProblemLine(problem);
                ++shown;
            }
        if (counts[kind] > shown)
            text += "\n" + FormatString(IDS_CHECK_MORE, static_cast<unsigned long long>(counts[kind] - shown));
    }
    if (report.otherAlgorithmLines != 0)
        text += "\n" + FormatString(IDS_CHECK_OTHER_ALGORITHM, static_cast<unsigned long long>(report.otherAlgorithmLines));
    if (report.listSigned)
        text += "\n" + LoadString(IDS_LIST_SIGNATURE_NOT_CHECKED);
    return text;
}

// The line of a list's report for a file that has no line in it.
std::string UnreadableLine(const CFileException& error)
{
    if (error.GetCause() == CFileException::changedError)
        return FormatString(IDS_FILE_CHANGED, ShownPath(error.GetPath()));
    return FormatString(IDS_LIST_UNREADABLE, ShownPath(error.GetPath()), error.GetReason());
}

// How many files the list names and where it is, how many were skipped, then
// the files that could not be read (at most limit of them) with the system's reason.
std::string ListReport(const std::string& listPath, const FolderWalk& walk, const DigestListReport& report,
                       std::size_t limit)
{
    std::string text = FormatString(IDS_LIST_WRITTEN, static_cast<unsigned long long>(report.written),
                                    ShownPath(listPath));
    if (walk.skipped != 0)
        text += "\n" + FormatString(IDS_LIST_SKIPPED, static_cast<unsigned long long>(walk.skipped));
    std::uint64_t shown = 0;
    for (const auto* errors : {&walk.unreadable, &report.unreadable})
        for (const CFileException& error : *errors)
            if (shown < limit) {
                text += "\n" + UnreadableLine(error);
                ++shown;
            }
    const std::uint64_t unreadable = walk.unreadable.size() + report.unreadable.size();
    if (unreadable > shown)
        text += "\n" + FormatString(IDS_CHECK_MORE, static_cast<unsigned long long>(unreadable - shown));
    return text;
}

// Closes the list written under its temporary name and, when it is to be
// kept, gives it its own name (a failure to is said); else, or on that
// failure, takes it away: a list appears complete or not at all.
bool FinishList(CLargeFile& list, const std::string& partialPath, const std::string& listPath, bool keep)
{
    try {
        list.Close();
        if (keep) {
            RenameOver(partialPath, listPath);
            return true;
        }
    } catch (const CFileException& error) {
        // An unfinished list is taken away whatever its close says.
        if (keep)
            ShowFileError(error);
    }
    RemoveFile(partialPath);
    return false;
}

// A name beside the list under which nothing is, for the list while it is
// written: the one file the job may take away again is its own. Empty when
// none of a few is free.
std::string PartialPath(const std::string& listPath)
{
    constexpr unsigned kTries = 100;
    for (unsigned n = 1; n <= kTries; ++n) {
        const std::string path = listPath + ".partial" + (n == 1 ? "" : std::to_string(n));
        if (FreeForNewFile(path))
            return path;
    }
    return {};
}

// Hashes every file of the paths into the list, written under a temporary
// name beside it and renamed only once complete.
unsigned WriteListThreadProc(const ChecksumJobInputs& inputs)
{
    const std::string& listPath = inputs.strList;
    const std::string partialPath = PartialPath(listPath);
    if (partialPath.empty()) {
        ShowFileError(IDS_CREATE_FAILED, CFileException(CFileException::openError, listPath + ".partial", kFileExists));
        return 1;
    }
    FolderWalk walk;
    {
        // Counting the files of a large folder takes a while: it can be cancelled too.
        OperationScope counting(inputs.hWnd);
        // Names are relative to the list's own folder.
        const bool walked = WalkPaths(inputs.paths, CommonFolder({listPath}), {listPath, partialPath}, walk,
                                      [&](std::uint64_t files) {
                                          SendFileProgress(inputs.hWnd, {0, files, {}});
                                          return !PollCancel();
                                      });
        if (!walked) {
            counting.Finish();
            ShowMessage(IDS_CHECKSUM_FAILED, IDS_CAPTION_PROMPT, MB_ICONINFORMATION);
            return 1;
        }
    }
    CLargeFile list;
    CFileException openError;
    if (!list.Open(partialPath, CFile::openCreateExclusive, &openError)) {
        ShowFileError(IDS_CREATE_FAILED, openError);
        return 1;
    }
    DigestListReport report;
    const OperationResult result = list.WriteDigests(inputs.hWnd, inputs.algorithm, walk, report);
    if (!FinishList(list, partialPath, listPath, result == OP_SUCCESS)) {
        // A list that could not be given its name has been said already.
        if (result == OP_SUCCESS)
            return 1;
        if (const auto& error = list.GetIoError(); error && result != OP_CANCELLED)
            ShowFileError(IDS_CHECKSUM_FAILED, *error, IDS_CAPTION_PROMPT);
        else
            ShowMessage(IDS_CHECKSUM_FAILED, IDS_CAPTION_PROMPT, MB_ICONINFORMATION);
        return 1;
    }
    const std::string text = ListReport(listPath, walk, report, kShownProblems);
    ShowMessage(text, IDS_CAPTION_PROMPT, MB_ICONINFORMATION);
    const ChecksumOutcome outcome{inputs.algorithm, {}, text.substr(0, text.find('\n')),
                                  ListReport(listPath, walk, report, SIZE_MAX)};
    SendDigest(inputs.hWnd, &outcome);
    return 0;
}

// Whether the file, open at its start, is a checksum list by its name or its
// lines; it is left at its start.
bool IsChecksumList(CFile& file, const std::string& path)
{
    if (IsChecksumListName(path))
        return true;
    const bool list = HoldsChecksumLines(file);
    file.Seek(0, CFile::begin);
    return list;
}

unsigned CheckListThreadProc(CLargeFile& list, const ChecksumJobInputs& inputs)
{
    ChecklistReport report;
    switch (list.CheckDigests(inputs.hWnd, report, inputs.bReportUnlisted)) {
    case OP_SUCCESS: {
        const std::string text = CheckReport(report, inputs.bReportUnlisted, kShownProblems);
        ShowMessage(text, IDS_CAPTION_PROMPT, MB_ICONINFORMATION);
        const ChecksumOutcome outcome{inputs.algorithm, {}, text.substr(0, text.find('\n')),
                                      CheckReport(report, inputs.bReportUnlisted, SIZE_MAX)};
        SendDigest(inputs.hWnd, &outcome);
        return 0;
    }
    case OP_CANCELLED:
        ShowMessage(IDS_CHECKSUM_FAILED, IDS_CAPTION_PROMPT, MB_ICONINFORMATION);
        break;
    default:
        ShowFileError(IDS_CHECKSUM_FAILED, *list.GetIoError(), IDS_CAPTION_PROMPT);
        break;
    }
    return 1;
}

} // namespace

unsigned ChecksumThreadProc(const ChecksumJobInputs& inputs)
{
    if (!inputs.strList.empty())
        return WriteListThreadProc(inputs);
    constexpr bool kFromFile = true;
    constexpr bool kUpperCase = true;
    std::optional<ExpectedDigest> expected = inputs.expected;
    std::string source = LoadString(IDS_EXPECTED_TYPED);
    bool listSigned = false;
    if (!inputs.strExpectedList.empty()) {
        expected.emplace();
        if (!FindListedDigest(inputs.strExpectedList, inputs.strFile, *expected, source, listSigned))
            return 1;
    }
    const DigestAlgorithm algorithm = expected ? expected->algorithm : inputs.algorithm;
    CLargeFile file;
    if (!OpenOrSay(file, inputs.strFile))
        return 1;
    try {
        if (inputs.bCheckList && IsChecksumList(file, inputs.strFile))
            return CheckListThreadProc(file, inputs);
    } catch (const CFileException& readError) {
        ShowFileError(IDS_CHECKSUM_FAILED, readError, IDS_CAPTION_PROMPT);
        return 1;
    }
    char digest[2 * CDigest::kMaxDigestSize + 1] = {};
    if (file.CalculateDigest(inputs.hWnd, algorithm, inputs.strFile, kFromFile, kUpperCase, digest) != 0) {
        ChecksumOutcome outcome{algorithm, digest, {}, {}};
        std::string text = LoadString(IDS_CHECKSUM_SUCCEEDED);
        if (expected) {
            const int verdict = SameLetters(digest, expected->digits) ? IDS_DIGEST_MATCHES : IDS_DIGEST_DIFFERS;
            outcome.verdict = FormatString(verdict, std::string(NamesOf(algorithm).shown), source);
            text += "\n" + outcome.verdict;
        }
        if (listSigned)
            text += "\n" + LoadString(IDS_LIST_SIGNATURE_NOT_CHECKED);
        ShowMessage(text, IDS_CAPTION_PROMPT, MB_ICONINFORMATION);
        SendDigest(inputs.hWnd, &outcome);
        return 0;
    }
    if (const auto& error = file.GetIoError()) {
        ShowFileError(IDS_CHECKSUM_FAILED, *error, IDS_CAPTION_PROMPT);
    } else {
        ShowMessage(IDS_CHECKSUM_FAILED, IDS_CAPTION_PROMPT, MB_ICONINFORMATION);
    }
    return 1;
}
