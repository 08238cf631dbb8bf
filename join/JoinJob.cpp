#include "join/JoinJob.h"

#include "core/Catalogue.h"
#include "core/LargeFile.h"
#include "core/PartNames.h"
#include "core/Room.h"
#include "core/SetSums.h"
#include "join/PartSiblings.h"
#include "join/SetChecks.h"
#include "platform/MessageBox.h"
#include "platform/Path.h"

#include <algorithm>

namespace {

// What the check of a join found, when it was not what the list says.
enum class Verdict {
    None,
    // A part does not match its line, where another part matches its own:
    // the list is of these parts, and that part is damaged.
    PartDamaged,
    // The list is of other parts: older than every part, or no part matches its line.
    ListNotTheirs,
    // The joined file does not match the whole file's line, and not every
    // part had a line of its own: one of them is damaged.
    WholeDiffers,
    // Every part matches its line, and the joined file not the whole file's.
    ListDisagrees,
};

// Checks each source against the line of its checksum file that names it,
// and the joined file against the whole file's line, as the join copies them.
// Each source's sum is taken while the next one is copied, and looked at once
// that one has ended: a set of thousands of small parts never waits for the
// sums between two parts. A part that does not match ends the join there, one
// part after it; but where no part before it matched, the next part with a
// line first tells a damaged part (it matches) from a list of other parts (it
// does not either).
class JoinChecker : public SetSums {
public:
    JoinChecker(const SetChecks& checks, const std::vector<std::string>& sources,
                const std::vector<const ListedFile*>& listed)
        : SetSums(checks.algorithm), m_checks(checks), m_sources(sources), m_listed(listed),
          m_lined(static_cast<std::size_t>(
              std::count_if(listed.begin(), listed.end(), [](const ListedFile* line) { return line != nullptr; })))
    {
        SetLag(1);
    }

    // At the last source, every sum is looked at before the join ends.
    bool Ended(std::size_t index) override
    {
        if (index + 1 == m_listed.size())
            SetLag(0);
        return SetSums::Ended(index);
    }

    Verdict GetVerdict() const { return m_verdict; }
    // The part's line that was not matched; for a verdict on the whole file, its line.
    const ListedFile* Failed() const { return m_failed; }
    // The sources that have a line.
    std::size_t Lined() const { return m_lined; }
    // Whether the list was found older than every source, at the first that did not match.
    bool ListOlder() const { return m_listOlder; }

protected:
    bool PartSummed(std::size_t index, const std::string& digits) override
    {
        if (const ListedFile* listed = m_listed[index]) {
            if (digits == listed->digits) {
                ++m_matched;
                if (m_failed != nullptr)
                    return Decide(Verdict::PartDamaged);
            } else if (m_matched > 0) {
                m_failed = listed;
                return Decide(Verdict::PartDamaged);
            } else {
                if (m_failed == nullptr) {
                    m_failed = listed;
                    m_listOlder = ListOlderThanSources();
                    if (m_listOlder)
                        return Decide(Verdict::ListNotTheirs);
                }
                if (++m_differing == m_lined)
                    return Decide(m_lined > 1 ? Verdict::ListNotTheirs : Verdict::PartDamaged);
            }
        }
        const std::optional<ListedFile>& whole = m_checks.whole;
        if (index + 1 == m_listed.size() && whole
            && ((whole->size && *whole->size != WholeLength()) || WholeDigits() != whole->digits)) {
            m_failed = &*whole;
            return Decide(m_matched == m_listed.size() ? Verdict::ListDisagrees : Verdict::WholeDiffers);
        }
        return true;
    }

private:
    bool Decide(Verdict verdict)
    {
        m_verdict = verdict;
        return false;
    }

    // Whether every source was written after the list: the list cannot be
    // of them (a split made again beside an old list), unless they were
    // copied after it.
    bool ListOlderThanSources() const
    {
        return std::all_of(m_sources.begin(), m_sources.end(),
                           [&](const std::string& source) { return EntryAt(source).modified > m_checks.listModified; });
    }

    const SetChecks& m_checks;
    const std::vector<std::string>& m_sources;
    const std::vector<const ListedFile*>& m_listed;
    const std::size_t m_lined;
    std::size_t m_matched = 0;
    std::size_t m_differing = 0;
    const ListedFile* m_failed = nullptr;
    bool m_listOlder = false;
    Verdict m_verdict = Verdict::None;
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
    refused = false;
    return checks;
}

// A part the list names is not there: says so, with its line.
unsigned RefuseMissing(const SetChecks& checks, const ListedFile& part)
{
    ShowMessage(FormatString(IDS_PART_MISSING, ShownPath(part.path), static_cast<unsigned long long>(part.line),
                             ShownPath(checks.listPath)),
                IDS_CAPTION_ERROR, MB_ICONINFORMATION);
    return 1;
}

// The first part the list names that is not there, of those that are not
// sources (each source is opened, and a missing one named, on its own).
const ListedFile* MissingBeside(const SetChecks& checks, const std::vector<const ListedFile*>& listed)
{
    std::vector<bool> joined(checks.parts.size());
    for (const ListedFile* part : listed)
        if (part != nullptr)
            joined[static_cast<std::size_t>(part - checks.parts.data())] = true;
    for (std::size_t k = 0; k < checks.parts.size(); ++k)
        if (!joined[k] && EntryAt(checks.parts[k].path).kind != PathEntry::File)
            return &checks.parts[k];
    return nullptr;
}

// Where the list gives the joined file's size (a .crc) and the sources, the
// parts from the first on, each as large as the first, hold less: the parts
// after them are missing. Says so and returns true.
bool RefuseShortSet(const SetChecks& checks, const std::vector<JoinSource>& sources, std::uint64_t total)
{
    if (!checks.whole || !checks.whole->size || total >= *checks.whole->size)
        return false;
    const std::optional<PartName> name = ParsePartName(sources.front().path);
    const std::uint64_t partSize = sources.front().length;
    if (!name || partSize == 0)
        return false;
    const auto part = [&](std::uint64_t k) { return PartPath(name->base, static_cast<std::uint32_t>(k), name->width); };
    for (std::size_t k = 0; k < sources.size(); ++k)
        if (sources[k].length != partSize || sources[k].path != part(k + 1))
            return false;
    const std::uint64_t size = *checks.whole->size;
    const std::uint64_t count =
        std::min<std::uint64_t>(size / partSize + (size % partSize != 0 ? 1 : 0), MaxPartNumber(name->width));
    const auto missing = [&](std::uint64_t k) { return EntryAt(part(k)).kind != PathEntry::File; };
    const std::uint64_t first = sources.size() + 1;
    if (first > count || !missing(first))
        return false;
    std::uint64_t last = first;
    while (last < count && missing(last + 1))
        ++last;
    const std::string list = ShownPath(checks.listPath);
    const auto bytes = static_cast<unsigned long long>(size);
    const auto held = static_cast<unsigned long long>(total);
    // Every part from the first missing to the last is missing, or the first is named alone.
    if (last == count && last > first)
        ShowMessage(
            FormatString(IDS_PARTS_MISSING_BY_SIZE, ShownPath(part(first)), ShownPath(part(last)), list, bytes, held),
            IDS_CAPTION_ERROR, MB_ICONINFORMATION);
    else
        ShowMessage(FormatString(IDS_PART_MISSING_BY_SIZE, ShownPath(part(first)), list, bytes, held), IDS_CAPTION_ERROR,
                    MB_ICONINFORMATION);
    return true;
}

// "4-5", "2, 4-5, 9": numbers in order, runs joined; past a few runs, "...".
std::string NumberRuns(const std::vector<std::size_t>& numbers)
{
    constexpr int kMostRuns = 5;
    std::string text;
    int runs = 0;
    for (std::size_t i = 0; i < numbers.size();) {
        std::size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1)
            ++j;
        if (runs == kMostRuns)
            return text + ", ...";
        text += (runs++ == 0 ? "" : ", ") + std::to_string(numbers[i]);
        if (j > i)
            text += "-" + std::to_string(numbers[j]);
        i = j + 1;
    }
    return text;
}

// What a list without a line for the whole file checked of the sources:
// "3 of 5 parts checked; parts 4-5 and the whole file have no line".
std::string CheckedInPart(const std::vector<const ListedFile*>& listed)
{
    std::vector<std::size_t> unlined;
    for (std::size_t k = 0; k < listed.size(); ++k)
        if (listed[k] == nullptr)
            unlined.push_back(k + 1);
    const std::string checked =
        FormatString(IDS_PARTS_CHECKED, static_cast<unsigned long long>(listed.size() - unlined.size()),
                     static_cast<unsigned long long>(listed.size()));
    if (unlined.empty())
        return checked + "; " + LoadString(IDS_WHOLE_HAS_NO_LINE);
    return checked + "; "
        + FormatString(unlined.size() == 1 ? IDS_PART_AND_WHOLE_HAVE_NO_LINE : IDS_PARTS_AND_WHOLE_HAVE_NO_LINE,
                       NumberRuns(unlined));
}

} // namespace

unsigned JoinThreadProc(const JoinJobInputs& inputs)
{
    bool refused = false;
    const std::optional<SetChecks> checks = FindChecks(inputs.arrSrcFiles.front(), refused);
    if (refused)
        return 1;

    // Each source's line, looked up once. A list with no line for any of
    // them, nor for the whole file, checks nothing: the join is unchecked,
    // and says so.
    std::vector<const ListedFile*> listed;
    for (const std::string& path : inputs.arrSrcFiles)
        listed.push_back(checks ? checks->PartAt(path) : nullptr);
    const bool covered = checks
        && (checks->whole
            || std::any_of(listed.begin(), listed.end(), [](const ListedFile* line) { return line != nullptr; }));

    // First pass: every source must open; their lengths make the total. A
    // part the list names that is not there, a source or not, is named before
    // anything is written.
    std::uint64_t total = 0;
    std::vector<JoinSource> sources;
    std::vector<FileIdentity> identities;
    for (std::size_t k = 0; k < inputs.arrSrcFiles.size(); ++k) {
        const std::string& path = inputs.arrSrcFiles[k];
        CFile probe;
        CFileException openError;
        if (!probe.Open(path, CFile::openReadExclusive, &openError)) {
            if (listed[k] != nullptr && EntryAt(path).kind != PathEntry::File)
                return RefuseMissing(*checks, *listed[k]);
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
    if (checks) {
        if (const ListedFile* missing = MissingBeside(*checks, listed))
            return RefuseMissing(*checks, *missing);
        if (RefuseShortSet(*checks, sources, total))
            return 1;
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
    const std::string list = checks ? ShownPath(checks->listPath) : std::string();
    bool checked = covered;
    OperationResult result = OP_SUCCESS;
    for (;;) {
        std::optional<JoinChecker> checker;
        if (checked) {
            checker.emplace(*checks, inputs.arrSrcFiles, listed);
            target.m_pCopyWatcher = &*checker;
        }
        result = target.JoinFiles(sources, inputs.hWnd);
        target.m_pCopyWatcher = nullptr;
        if (result == OP_SUCCESS) {
            if (!checks)
                ShowMessage(IDS_JOIN_SUCCEEDED, IDS_CAPTION_PROMPT, MB_ICONINFORMATION);
            else if (!checked)
                ShowMessage(covered ? LoadString(IDS_JOINED_UNCHECKED) : FormatString(IDS_JOIN_NOT_CHECKED, list),
                            IDS_CAPTION_PROMPT, MB_ICONINFORMATION);
            else if (checks->whole)
                ShowMessage(FormatString(IDS_JOIN_MATCHES, list), IDS_CAPTION_PROMPT, MB_ICONINFORMATION);
            else
                ShowMessage(FormatString(IDS_JOIN_PARTLY_CHECKED, list, CheckedInPart(listed)), IDS_CAPTION_PROMPT,
                            MB_ICONINFORMATION);
            break;
        }
        if (result != OP_FILES_DIFFER)
            break;
        // Only a checked join compares: with the lines of its checksum file.
        const ListedFile& failed = *checker->Failed();
        const auto line = static_cast<unsigned long long>(failed.line);
        switch (checker->GetVerdict()) {
        case Verdict::ListNotTheirs: {
            // The person may join the parts without it, from the start again.
            const std::string question = checker->ListOlder()
                ? FormatString(IDS_LIST_OLDER_THAN_PARTS, list, ShownPath(failed.path), line)
                : FormatString(IDS_LIST_MATCHES_NO_PART, list, static_cast<unsigned long long>(checker->Lined()));
            if (ShowMessage(question, IDS_CAPTION_PROMPT, MB_OKCANCEL) != IDOK)
                break;
            try {
                target.SetLength(0);
                target.Seek(0, CFile::begin);
            } catch (const CFileException& error) {
                ShowFileError(error);
                target.Abort();
                return 1;
            }
            checked = false;
            continue;
        }
        case Verdict::PartDamaged:
            ShowMessage(FormatString(IDS_PART_DIFFERS, ShownPath(failed.path), line, list), IDS_CAPTION_ERROR,
                        MB_ICONINFORMATION);
            break;
        case Verdict::WholeDiffers:
            ShowMessage(FormatString(IDS_JOINED_FILE_DIFFERS, ShownPath(inputs.strDstFile), line, list),
                        IDS_CAPTION_ERROR, MB_ICONINFORMATION);
            break;
        case Verdict::ListDisagrees:
            ShowMessage(FormatString(IDS_LIST_DISAGREES, list, ShownPath(inputs.strDstFile), line), IDS_CAPTION_ERROR,
                        MB_ICONINFORMATION);
            break;
        case Verdict::None:
            break;
        }
        break;
    }
    switch (result) {
    case OP_OPEN_FAILED:
        ShowFileError(IDS_SOURCE_OPEN_FAILED, *target.GetIoError());
        break;
    // A join creates nothing more: every other result is a file error.
    case OP_CREATE_FAILED:
    case OP_IO_FAILED:
        ShowFileError(*target.GetIoError());
        break;
    // Reported above, or, after a cancel, not at all.
    case OP_SUCCESS:
    case OP_FILES_DIFFER:
    case OP_CANCELLED:
        break;
    }
    // The destination stays locked until the result box is dismissed. Every
    // error that matters is known by then: a joined file is flushed before
    // its success is shown, and after a failure or a cancel the box has told.
    target.Abort();
    return result == OP_SUCCESS ? 0 : 1;
}
