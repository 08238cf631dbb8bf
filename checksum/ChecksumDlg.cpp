/*
 * Turns the paths in the file field into a checksum job and shows what comes back. Start either
 * hashes one file, checked against the expected text when there is one, or hands several paths, a
 * folder or a preset output to StartList. Both routes copy their inputs into a ChecksumJobInputs,
 * note the field's content in m_strFile and launch a worker. Progress and the finish arrive as
 * messages, and a finish is shown only while the field still matches m_strFile. Digest, verdict
 * and report are cleared together when the path, the expected text or the algorithm changes.
 */
#include "checksum/ChecksumDlg.h"

#include "checksum/ChecksumJob.h"
#include "core/Catalogue.h"
#include "core/ChecksumList.h"
#include "core/FolderWalk.h"
#include "core/Protocol.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "platform/Shell.h"

#include <iterator>

namespace {

// An empty text is blank too, as the search finds nothing in it either.
bool IsBlank(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

bool IsFile(const std::string& path)
{
    return EntryAt(path).kind == PathEntry::File;
}

// The path of name in folder, which may be a root that ends in its separator.
std::string InFolder(const std::string& folder, const std::string& name)
{
    // The empty test comes first because back() needs a character. With "a.md5", the folder "/"
    // gives "/a.md5", without a doubled separator.
    if (!folder.empty() && PATH_SEPARATORS.find(folder.back()) != std::string_view::npos)
        return folder + name;
    return folder + PATH_SEPARATOR + name;
}

// The last name of a path, a folder's without its closing separator; empty for a root.
std::string LastName(std::string path)
{
    // Stops at one character, so "/" keeps its separator and the cut below leaves an empty name;
    // "/home/docs/" becomes "/home/docs" and then "docs".
    while (path.size() > 1 && PATH_SEPARATORS.find(path.back()) != std::string_view::npos)
        path.pop_back();
    const std::size_t separator = path.find_last_of(PATH_SEPARATORS);
    std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    // A drive root such as "C:\" has been trimmed to "C:" by now, which is no name for a file.
    return name.ends_with(':') ? std::string() : name;
}

// Where the list of these paths is offered: one folder's inside it, named
// after it; else in the folder common to them all.
std::string OfferedListPath(const std::vector<std::string>& paths, DigestAlgorithm algorithm)
{
    std::string name = paths.size() == 1 && IsFolder(paths.front()) ? LastName(paths.front()) : std::string();
    // Empty for several paths, for a single file and for a root folder alike; all three take the
    // default name.
    if (name.empty())
        name = LoadString(IDS_DEFAULT_LIST_NAME);
    return InFolder(CommonFolder(paths), name + NamesOf(algorithm).extension);
}

// Whether the person lets the file at path be replaced, when anything is there.
bool MayReplace(const std::string& path)
{
    // Nothing is asked when the place is free. Any answer but Yes counts as a refusal.
    return !AnythingAt(path)
        || ShowMessage(FormatString(IDS_REPLACE_FILE, ShownPath(path)), IDS_CAPTION_PROMPT,
                       MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

// What the file field shows for several paths: how many, then each of them.
std::string PathsText(const std::vector<std::string>& paths)
{
    std::string names;
    bool folders = false;
    for (const std::string& path : paths) {
        names += (names.empty() ? "" : ", ") + ShownPath(path);
        // Once one folder is found, the later paths are not looked up: one is enough to choose the
        // wording.
        folders = folders || IsFolder(path);
    }
    // This text is more than a label: OnFileChange and ChecksumPaths compare the field with it to
    // tell whether the kept paths still apply.
    return FormatString(folders ? IDS_FILES_AND_FOLDERS_CHOSEN : IDS_FILES_CHOSEN,
                        static_cast<unsigned long long>(paths.size()), names);
}

} // namespace

CChecksumDlg::CChecksumDlg() : COperationDlg(IDD_CHECKSUM, IDC_CHECKSUM_START)
{
    MapChooser(IDC_CHECKSUM_BROWSE, [this] { OnBrowseFile(); });
    MapChooser(IDC_CHECKSUM_BROWSE_EXPECTED, [this] { OnBrowseExpected(); });
    MapClicked(IDC_CHECKSUM_START, [this] { OnStartChecksum(); });
    MapClicked(IDC_CHECKSUM_CLOSE, [this] { OnOK(); });
    MapClicked(IDC_CHECKSUM_COPY, [this] { OnCopyDigest(); });
    MapClicked(IDC_CHECKSUM_SAVE_REPORT, [this] { OnSaveReport(); });
    MapChange(IDC_CHECKSUM_FILE, [this] { OnFileChange(); });
    MapChange(IDC_CHECKSUM_EXPECTED, [this] { OnExpectedChange(); });
    MapChange(IDC_CHECKSUM_ALGORITHM, [this] { OnAlgorithmChange(); });
    MapMessage(WM_OPERATION_FILE, [this](WPARAM w, LPARAM l) { return OnOperationFile(w, l); });
    MapDropFiles(IDC_CHECKSUM_FILE, DropKind::Paths,
                 [this](const std::vector<std::string>& paths) { TakeChecksumPaths(paths); });
    // Takes the first path alone, so a drop must bring at least one.
    MapDropFiles(IDC_CHECKSUM_EXPECTED, DropKind::File,
                 [this](const std::vector<std::string>& paths) { SetDlgItemText(IDC_CHECKSUM_EXPECTED, paths.front()); });
}

// Fills the algorithm box in the order of kDigestAlgorithms, so that an index in the box is an
// index in the table. SelectAlgorithm and OnAlgorithmChange both depend on that.
bool CChecksumDlg::OnInitDialog()
{
    const bool focusFirst = COperationDlg::OnInitDialog();
    ResetContent(IDC_CHECKSUM_ALGORITHM);
    for (const DigestAlgorithmNames& names : kDigestAlgorithms)
        AddString(IDC_CHECKSUM_ALGORITHM, names.shown);
    // Has to follow the filling, since it selects by index.
    SelectAlgorithm(m_algorithm);
    CheckDlgButton(IDC_CHECKSUM_REPORT_UNLISTED, m_bReportUnlisted);
    return focusFirst;
}

void CChecksumDlg::SelectAlgorithm(DigestAlgorithm algorithm)
{
    m_algorithm = algorithm;
    const auto* names = &NamesOf(algorithm);
    // The distance is defined only because NamesOf refers to an entry of kDigestAlgorithms itself;
    // the second entry gives index 1.
    SetCurSel(IDC_CHECKSUM_ALGORITHM, static_cast<int>(std::distance(kDigestAlgorithms, names)));
    SetDlgItemText(IDC_CHECKSUM_DIGEST_LABEL, FormatString(IDS_DIGEST_LABEL, std::string(names->shown)));
    ClearOutcome();
}

void CChecksumDlg::ShowDigest(const std::string& digest)
{
    SetDlgItemText(IDC_CHECKSUM_DIGEST, digest);
    EnableDlgItem(IDC_CHECKSUM_COPY, !digest.empty());
}

// Leaves m_strFile alone, so a job still running can show its outcome if the field names its file
// again by the time it finishes.
void CChecksumDlg::ClearOutcome()
{
    ShowDigest("");
    SetDlgItemText(IDC_CHECKSUM_VERDICT, "");
    m_strReport.clear();
    EnableDlgItem(IDC_CHECKSUM_SAVE_REPORT, false);
}

void CChecksumDlg::OnOperationFinished(WPARAM wParam)
{
    ShowDlgItem(IDC_CHECKSUM_FILE_PROGRESS, false);
    SetDlgItemText(IDC_CHECKSUM_FILE_PROGRESS, "");
    // The outcome is read during this call and the pointer is not kept; m_strReport takes a copy
    // for a later save.
    const auto* outcome = reinterpret_cast<const ChecksumOutcome*>(wParam);
    // Another file may have been chosen while the job ran.
    if (outcome == nullptr || ShownPath(GetDlgItemText(IDC_CHECKSUM_FILE)) != m_strFile) {
        ClearOutcome();
        return;
    }
    // A checksum file's line chooses the algorithm it was made with.
    if (outcome->algorithm != m_algorithm)
        SelectAlgorithm(outcome->algorithm);
    // Must come after SelectAlgorithm, which clears the digest, the verdict and the report.
    ShowDigest(outcome->digest);
    SetDlgItemText(IDC_CHECKSUM_VERDICT, outcome->verdict);
    m_strReport = outcome->report;
    EnableDlgItem(IDC_CHECKSUM_SAVE_REPORT, !m_strReport.empty());
}

LRESULT CChecksumDlg::OnOperationFile(WPARAM wParam, LPARAM)
{
    const auto& progress = *reinterpret_cast<const FileProgress*>(wParam);
    const auto count = static_cast<unsigned long long>(progress.count);
    // Index 0 means the files are still being counted: {0, 250} shows 250 found so far, while {3,
    // 250} shows the third of 250 being read, with its name.
    SetDlgItemText(IDC_CHECKSUM_FILE_PROGRESS,
                   progress.index == 0 ? FormatString(IDS_COUNTING_FILES, count)
                                       : FormatString(IDS_READING_FILE, static_cast<unsigned long long>(progress.index),
                                                      count, ShownPath(progress.name)));
    ShowDlgItem(IDC_CHECKSUM_FILE_PROGRESS, true);
    // Paints now instead of when the message queue runs empty, so the text keeps up with the job.
    UpdateWindow();
    return 0;
}

void CChecksumDlg::OnFileChange()
{
    const std::string shown = GetDlgItemText(IDC_CHECKSUM_FILE);
    // Typed into, the field names one path again.
    if (!m_paths.empty() && shown != m_strPathsShown) {
        m_paths.clear();
        m_strPathsShown.clear();
    }
    // Both sides have been through ShownPath, so a difference it removes does not count as another
    // file.
    if (ShownPath(shown) != m_strFile)
        ClearOutcome();
}

// A text that does not parse as a digest, such as one half typed or a path, leaves the algorithm
// as it is.
void CChecksumDlg::OnExpectedChange()
{
    // A digest shown was checked against another, or against none.
    ClearOutcome();
    // A digest's length names its algorithm.
    if (const auto expected = ParseExpectedDigest(GetDlgItemText(IDC_CHECKSUM_EXPECTED));
        expected && expected->algorithm != m_algorithm)
        SelectAlgorithm(expected->algorithm);
}

void CChecksumDlg::OnAlgorithmChange()
{
    const int index = GetCurSel(IDC_CHECKSUM_ALGORITHM);
    // The selection is -1 when nothing is chosen, which must not index the table.
    if (index >= 0 && index < static_cast<int>(std::size(kDigestAlgorithms)))
        SelectAlgorithm(kDigestAlgorithms[index].algorithm);
}

void CChecksumDlg::OnBrowseFile()
{
    std::vector<std::string> paths;
    if (ChooseFiles(paths))
        TakeChecksumPaths(paths);
}

void CChecksumDlg::OnBrowseExpected()
{
    std::string path;
    if (ChooseFile(path))
        SetDlgItemText(IDC_CHECKSUM_EXPECTED, path);
}

void CChecksumDlg::OnCopyDigest()
{
    const std::string digest = GetDlgItemText(IDC_CHECKSUM_DIGEST);
    if (!digest.empty())
        CopyToClipboard(digest);
}

void CChecksumDlg::OnSaveReport()
{
    if (m_strReport.empty())
        return;
    // Goes into the chooser as the offered name and comes out as the chosen one.
    std::string path = InFolder(m_strReportFolder, LoadString(IDS_DEFAULT_REPORT_NAME));
    if (!ChooseSaveFile(this, LoadString(IDS_REPORT_CHOOSER_TITLE), LoadString(IDS_REPORT_FILTER), path)) {
        RefuseUnclearName(path);
        return;
    }
    if (!MayReplace(path))
        return;
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::openCreateExclusive, &error)) {
        ShowFileError(IDS_CREATE_FAILED, error);
        return;
    }
    try {
        // Flush and Close stay inside the try because bytes that Write accepted can still fail on
        // their way to the disk, and that failure has to be shown too.
        file.Write(m_strReport.data(), m_strReport.size());
        file.Flush();
        file.Close();
    } catch (const CFileException& writeError) {
        ShowFileError(writeError);
    }
}

void CChecksumDlg::TakeChecksumFile(const std::string& path)
{
    TakeFile(IDC_CHECKSUM_FILE, IDC_CHECKSUM_START, path);
    ClearOutcome();
}

void CChecksumDlg::TakeChecksumPaths(const std::vector<std::string>& paths)
{
    // A single path drops the kept ones, so ChecksumPaths reads the field again.
    if (paths.size() == 1) {
        m_paths.clear();
        m_strPathsShown.clear();
        TakeChecksumFile(paths.front());
        return;
    }
    // Both members are set before the field is filled, so a change notice raised by the filling
    // finds them in agreement and OnFileChange keeps the paths.
    m_paths = paths;
    m_strPathsShown = PathsText(paths);
    TakeChecksumFile(m_strPathsShown);
}

// Returns at least one element, which lets OnStartChecksum call front() unchecked; that element
// may be an empty path.
std::vector<std::string> CChecksumDlg::ChecksumPaths() const
{
    const std::string shown = GetDlgItemText(IDC_CHECKSUM_FILE);
    if (!m_paths.empty() && shown == m_strPathsShown)
        return m_paths;
    return {ShownPath(shown)};
}

void CChecksumDlg::StartList(const std::vector<std::string>& paths)
{
    // An expected digest belongs to one file, so a list is refused before any chooser opens.
    if (!IsBlank(GetDlgItemText(IDC_CHECKSUM_EXPECTED))) {
        ShowMessage(IDS_EXPECTED_FOR_ONE_FILE, IDS_CAPTION_ERROR, MB_ICONINFORMATION);
        return;
    }
    std::string list = m_strOutput;
    if (list.empty()) {
        const DigestAlgorithmNames& names = NamesOf(m_algorithm);
        list = OfferedListPath(paths, m_algorithm);
        if (!ChooseSaveFile(this, LoadString(IDS_LIST_CHOOSER_TITLE),
                            FormatString(IDS_LIST_FILTER, std::string(names.shown), std::string(names.extension),
                                         std::string(names.extension)),
                            list)) {
            RefuseUnclearName(list);
            return;
        }
    }
    // Asked for a preset output as well, which skips the chooser but not this question.
    if (!MayReplace(list))
        return;
    // Set only once no early return is left: a cancelled chooser leaves the earlier outcome and
    // its file matched.
    m_strFile = ShownPath(GetDlgItemText(IDC_CHECKSUM_FILE));
    ChecksumJobInputs inputs{m_strFile, GetSafeHwnd(), m_algorithm};
    inputs.paths = paths;
    inputs.strList = list;
    m_strReportFolder = CommonFolder({list});
    ClearOutcome();
    // The worker captures inputs by value, as it may run on after this function's locals are gone.
    LaunchWorker([inputs] { return ChecksumThreadProc(inputs); });
}

void CChecksumDlg::OnStartChecksum()
{
    const std::vector<std::string> paths = ChecksumPaths();
    const std::string& path = paths.front();
    if (path.empty()) {
        ShowMessage(IDS_FILE_NAME_INCORRECT, IDS_CAPTION_ERROR, MB_ICONINFORMATION);
        return;
    }
    // Several paths, a folder, or a list asked for by name: a checksum list is written.
    if (paths.size() > 1 || IsFolder(path) || !m_strOutput.empty()) {
        StartList(paths);
        return;
    }
    ChecksumJobInputs inputs{path, GetSafeHwnd(), m_algorithm};
    const std::string expected = GetDlgItemText(IDC_CHECKSUM_EXPECTED);
    // A digest is tried before a path, so 32 hex digits are taken as an MD5 value even if a file
    // has that name.
    if (const auto digest = ParseExpectedDigest(expected)) {
        inputs.expected = digest;
    } else if (!IsBlank(expected)) {
        // Nothing is read for a text that is neither a digest nor a checksum file.
        if (!IsFile(ShownPath(expected))) {
            ShowMessage(IDS_EXPECTED_NOT_A_DIGEST, IDS_CAPTION_ERROR, MB_ICONINFORMATION);
            return;
        }
        inputs.strExpectedList = ShownPath(expected);
    } else {
        // A checksum list with nothing to check it against is a list of files to check.
        inputs.bCheckList = true;
        inputs.bReportUnlisted = IsDlgButtonChecked(IDC_CHECKSUM_REPORT_UNLISTED);
    }
    // Every refusal lies above, so a rejected start leaves the shown outcome in place.
    m_strFile = path;
    m_strReportFolder = CommonFolder({path});
    // Clears before the launch, so an earlier digest does not stand beside the new file while it
    // is read.
    ClearOutcome();
    LaunchWorker([inputs] { return ChecksumThreadProc(inputs); });
}
