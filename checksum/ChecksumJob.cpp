/*
 * Runs one checksum job from start to end and shows the result in a message box. The expected
 * digest, if it comes from a list, is looked up first, because it decides the algorithm; then the
 * file is opened, and either checked as a list or hashed and compared. Helpers that fail show
 * their own box and return false, so callers just stop. The dialog is sent an outcome only on the
 * paths that return 0.
 */
#include "checksum/ChecksumJob.h"

#include "core/Catalogue.h"
#include "core/LargeFile.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <numeric>
#include <span>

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
            // The first line that names the file wins: a duplicate or a malformed line further
            // down is never reached, while a malformed line above it ends the search.
            if (SamePathText(FoundListedPath(listPath, *line.entry), path)) {
                expected = line.entry->digest;
                // Asked with the reader at the matching line, so the answer rests on what has been
                // read up to here, not on the whole list.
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

// No report grows without bound, whatever the list holds.
constexpr std::size_t kShownProblems = 20;

// How many files match, then by line the first names that do not and the lines that do not parse.
std::string CheckReport(const ChecklistReport& report)
{
    const std::uint64_t* counts = report.counts;
    // Malformed lines name no file and stay out of the total: 7 matched, 1 mismatched, 1 missing
    // and 2 malformed read as 7 of 9.
    const std::uint64_t files = report.matched + counts[ChecklistReport::Mismatch] + counts[ChecklistReport::Missing]
                              + counts[ChecklistReport::Unreadable];
    std::string text = FormatString(IDS_CHECK_MATCHED, static_cast<unsigned long long>(report.matched),
                                    static_cast<unsigned long long>(files));
    // The minimum also keeps first(shown) within the vector, which requires a count no larger than
    // its size.
    const std::size_t shown = std::min(report.problems.size(), kShownProblems);
    for (const ChecklistReport::Problem& problem : std::span(report.problems).first(shown)) {
        switch (problem.kind) {
        case ChecklistReport::Mismatch:
            text += "\n" + FormatString(IDS_CHECK_MISMATCH, ShownListName(problem.name));
            break;
        case ChecklistReport::Missing:
            text += "\n" + FormatString(IDS_CHECK_MISSING, ShownListName(problem.name));
            break;
        case ChecklistReport::Unreadable:
            text += "\n" + FormatString(IDS_CHECK_UNREADABLE, ShownListName(problem.name));
            break;
        case ChecklistReport::Unlisted:
            // Not asked for: the check here is of the list's lines.
            break;
        case ChecklistReport::Malformed:
        case ChecklistReport::kKinds:
            text += "\n" + FormatString(IDS_CHECK_MALFORMED, static_cast<unsigned long long>(problem.line));
            break;
        }
    }
    // Summed from the counts, not from the length of the problem list: with 25 malformed lines
    // recorded, 20 are written out and the closing line says 5 more.
    const std::uint64_t problems = std::accumulate(counts, counts + ChecklistReport::kKinds, std::uint64_t{0});
    if (problems > shown)
        text += "\n" + FormatString(IDS_CHECK_MORE, static_cast<unsigned long long>(problems - shown));
    if (report.otherAlgorithmLines != 0)
        text += "\n" + FormatString(IDS_CHECK_OTHER_ALGORITHM, static_cast<unsigned long long>(report.otherAlgorithmLines));
    if (report.listSigned)
        text += "\n" + LoadString(IDS_LIST_SIGNATURE_NOT_CHECKED);
    return text;
}

// Whether the file, open at its start, is a checksum list by its name or its
// lines; it is left at its start.
bool IsChecksumList(CFile& file, const std::string& path)
{
    if (IsChecksumListName(path))
        return true;
    const bool list = HoldsChecksumLines(file);
    // The caller goes on to hash or check through this same handle; without the seek, the bytes
    // the test consumed would be left out.
    file.Seek(0, CFile::begin);
    return list;
}

// Returns the job's own exit code, which the caller passes on unchanged. A cancelled or failed
// check returns 1 and sends the dialog nothing.
unsigned CheckListThreadProc(CLargeFile& list, const ChecksumJobInputs& inputs)
{
    ChecklistReport report;
    switch (list.CheckDigests(inputs.hWnd, report)) {
    case OP_SUCCESS: {
        const std::string text = CheckReport(report);
        ShowMessage(text, IDS_CAPTION_PROMPT, MB_ICONINFORMATION);
        // The verdict is the report's first line, the match count. When nothing follows it, find
        // gives npos and substr keeps the whole text.
        const ChecksumOutcome outcome{inputs.algorithm, {}, text.substr(0, text.find('\n'))};
        SendDigest(inputs.hWnd, &outcome);
        return 0;
    }
    case OP_CANCELLED:
        ShowMessage(IDS_CHECKSUM_FAILED, IDS_CAPTION_PROMPT, MB_ICONINFORMATION);
        break;
    default:
        // The error is dereferenced untested, so every result besides success and cancel has to
        // leave one in the file.
        ShowFileError(IDS_CHECKSUM_FAILED, *list.GetIoError(), IDS_CAPTION_PROMPT);
        break;
    }
    return 1;
}

} // namespace

unsigned ChecksumThreadProc(const ChecksumJobInputs& inputs)
{
    constexpr bool kFromFile = true;
    constexpr bool kUpperCase = true;
    // A copy, since the inputs are const and a digest found in a list replaces this one.
    std::optional<ExpectedDigest> expected = inputs.expected;
    std::string source = LoadString(IDS_EXPECTED_TYPED);
    bool listSigned = false;
    if (!inputs.strExpectedList.empty()) {
        // Creates an empty digest for the search to fill, as *expected needs a value to refer to.
        expected.emplace();
        if (!FindListedDigest(inputs.strExpectedList, inputs.strFile, *expected, source, listSigned))
            return 1;
    }
    // The expected digest's algorithm overrides the dialog's choice: with MD5 chosen and a SHA-256
    // digest expected, SHA-256 is computed, as digests of different algorithms can't be compared.
    const DigestAlgorithm algorithm = expected ? expected->algorithm : inputs.algorithm;
    CLargeFile file;
    if (!OpenOrSay(file, inputs.strFile))
        return 1;
    try {
        // The flag is tested first, so a job that doesn't ask for a list check reads nothing ahead
        // of the hashing.
        if (inputs.bCheckList && IsChecksumList(file, inputs.strFile))
            return CheckListThreadProc(file, inputs);
    } catch (const CFileException& readError) {
        ShowFileError(IDS_CHECKSUM_FAILED, readError, IDS_CAPTION_PROMPT);
        return 1;
    }
    // Two characters for each digest byte and a terminating zero: MD5's 16 bytes take 32
    // characters and the zero.
    char digest[2 * CDigest::kMaxDigestSize + 1] = {};
    // Nonzero means success here, the reverse of this routine's own return value.
    if (file.CalculateDigest(inputs.hWnd, algorithm, inputs.strFile, kFromFile, kUpperCase, digest) != 0) {
        ChecksumOutcome outcome{algorithm, digest, {}};
        std::string text = LoadString(IDS_CHECKSUM_SUCCEEDED);
        if (expected) {
            const int verdict = SameLetters(digest, expected->digits) ? IDS_DIGEST_MATCHES : IDS_DIGEST_DIFFERS;
            outcome.verdict = FormatString(verdict, std::string(NamesOf(algorithm).shown), source);
            text += "\n" + outcome.verdict;
        }
        // Set only when a line of a list supplied the digest, so a typed digest never brings this
        // note.
        if (listSigned)
            text += "\n" + LoadString(IDS_LIST_SIGNATURE_NOT_CHECKED);
        ShowMessage(text, IDS_CAPTION_PROMPT, MB_ICONINFORMATION);
        SendDigest(inputs.hWnd, &outcome);
        return 0;
    }
    // Failure doesn't always come with a file error, so it is tested before use; without one, the
    // plain message is shown.
    if (const auto& error = file.GetIoError()) {
        ShowFileError(IDS_CHECKSUM_FAILED, *error, IDS_CAPTION_PROMPT);
    } else {
        ShowMessage(IDS_CHECKSUM_FAILED, IDS_CAPTION_PROMPT, MB_ICONINFORMATION);
    }
    return 1;
}
