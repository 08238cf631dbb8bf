/*
 * Takes a file, an algorithm and an optional expected value from the dialog's controls, starts a
 * checksum job with them and shows what it reports. The start handler checks the fields, remembers
 * the file in m_strFile and hands a set of inputs to a worker; the result comes back through
 * OnOperationFinished. Edits made meanwhile matter: a result is shown only while the file box
 * still names m_strFile, and a change of algorithm or expected value empties the digest and
 * verdict.
 */
#include "checksum/ChecksumDlg.h"

#include "checksum/ChecksumJob.h"
#include "core/Catalogue.h"
#include "core/ChecksumList.h"
#include "platform/Path.h"

#include <iterator>

namespace {

// Empty text counts as blank too, since the search then finds nothing either.
bool IsBlank(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

bool IsFile(const std::string& path)
{
    return EntryAt(path).kind == PathEntry::File;
}

} // namespace

CChecksumDlg::CChecksumDlg() : COperationDlg(IDD_CHECKSUM, IDC_CHECKSUM_START)
{
    MapChooser(IDC_CHECKSUM_BROWSE, [this] { OnBrowseFile(); });
    MapChooser(IDC_CHECKSUM_BROWSE_EXPECTED, [this] { OnBrowseExpected(); });
    MapClicked(IDC_CHECKSUM_START, [this] { OnStartChecksum(); });
    MapClicked(IDC_CHECKSUM_CLOSE, [this] { OnOK(); });
    MapChange(IDC_CHECKSUM_FILE, [this] { OnFileChange(); });
    MapChange(IDC_CHECKSUM_EXPECTED, [this] { OnExpectedChange(); });
    MapChange(IDC_CHECKSUM_ALGORITHM, [this] { OnAlgorithmChange(); });
    // Of several files dropped at once, only the first is taken.
    MapDropFiles(IDC_CHECKSUM_FILE, DropKind::File,
                 [this](const std::vector<std::string>& paths) { TakeChecksumFile(paths.front()); });
    MapDropFiles(IDC_CHECKSUM_EXPECTED, DropKind::File,
                 [this](const std::vector<std::string>& paths) { SetDlgItemText(IDC_CHECKSUM_EXPECTED, paths.front()); });
}

bool CChecksumDlg::OnInitDialog()
{
    const bool focusFirst = COperationDlg::OnInitDialog();
    ResetContent(IDC_CHECKSUM_ALGORITHM);
    for (const DigestAlgorithmNames& names : kDigestAlgorithms)
        AddString(IDC_CHECKSUM_ALGORITHM, names.shown);
    // The box must be filled by now, because the selection is made by position in its list.
    SelectAlgorithm(m_algorithm);
    return focusFirst;
}

// The box's positions are those of kDigestAlgorithms, as OnInitDialog fills it in that order. The
// distance is an index only because NamesOf returns a reference to an element of that table, not
// to a copy.
void CChecksumDlg::SelectAlgorithm(DigestAlgorithm algorithm)
{
    m_algorithm = algorithm;
    const auto* names = &NamesOf(algorithm);
    SetCurSel(IDC_CHECKSUM_ALGORITHM, static_cast<int>(std::distance(kDigestAlgorithms, names)));
    SetDlgItemText(IDC_CHECKSUM_DIGEST_LABEL, FormatString(IDS_DIGEST_LABEL, std::string(names->shown)));
    ClearOutcome();
}

void CChecksumDlg::ClearOutcome()
{
    SetDlgItemText(IDC_CHECKSUM_DIGEST, "");
    SetDlgItemText(IDC_CHECKSUM_VERDICT, "");
}

void CChecksumDlg::OnOperationFinished(WPARAM wParam)
{
    const auto* outcome = reinterpret_cast<const ChecksumOutcome*>(wParam);
    // Another file may have been chosen while the job ran.
    if (outcome == nullptr || ShownPath(GetDlgItemText(IDC_CHECKSUM_FILE)) != m_strFile) {
        ClearOutcome();
        return;
    }
    // A checksum file's line chooses the algorithm it was made with.
    if (outcome->algorithm != m_algorithm)
        SelectAlgorithm(outcome->algorithm);
    // Written after SelectAlgorithm, which empties both fields.
    SetDlgItemText(IDC_CHECKSUM_DIGEST, outcome->digest);
    SetDlgItemText(IDC_CHECKSUM_VERDICT, outcome->verdict);
}

void CChecksumDlg::OnFileChange()
{
    if (ShownPath(GetDlgItemText(IDC_CHECKSUM_FILE)) != m_strFile)
        ClearOutcome();
}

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
    // The index is negative when nothing is selected, so it is checked before it is used in the
    // table.
    if (index >= 0 && index < static_cast<int>(std::size(kDigestAlgorithms)))
        SelectAlgorithm(kDigestAlgorithms[index].algorithm);
}

void CChecksumDlg::OnBrowseFile()
{
    std::string path;
    if (ChooseFile(path))
        TakeChecksumFile(path);
}

void CChecksumDlg::OnBrowseExpected()
{
    std::string path;
    if (ChooseFile(path))
        SetDlgItemText(IDC_CHECKSUM_EXPECTED, path);
}

void CChecksumDlg::TakeChecksumFile(const std::string& path)
{
    TakeFile(IDC_CHECKSUM_FILE, IDC_CHECKSUM_START, path);
    ClearOutcome();
}

// The expected text decides the kind of job: a digest is compared directly, other text must be the
// path of an existing file, and blank text asks for the chosen file to be treated as a list. A
// refused start returns before m_strFile or the shown outcome is touched.
void CChecksumDlg::OnStartChecksum()
{
    const std::string path = ShownPath(GetDlgItemText(IDC_CHECKSUM_FILE));
    if (path.empty()) {
        ShowMessage(IDS_FILE_NAME_INCORRECT, IDS_CAPTION_ERROR, MB_ICONINFORMATION);
        return;
    }
    ChecksumJobInputs inputs{path, GetSafeHwnd(), m_algorithm};
    const std::string expected = GetDlgItemText(IDC_CHECKSUM_EXPECTED);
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
    }
    // Set before the launch, because OnOperationFinished compares the file box with it and would
    // drop the result of a job whose file was not yet recorded.
    m_strFile = path;
    ClearOutcome();
    // The inputs are captured by value, so the job holds its own copy and later edits in the
    // dialog do not reach it.
    LaunchWorker([inputs] { return ChecksumThreadProc(inputs); });
}
