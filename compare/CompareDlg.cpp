/*
 * Collects two paths, refuses empty or identical ones with a message, and hands the rest to a
 * worker, so the comparing itself happens outside the dialog. Both ways of filling a field,
 * browsing and dropping, end in the same two controls.
 */
#include "compare/CompareDlg.h"

#include "compare/CompareJob.h"
#include "core/Catalogue.h"
#include "platform/Path.h"

CCompareDlg::CCompareDlg() : COperationDlg(IDD_COMPARE, IDC_COMPARE_START)
{
    MapChooser(IDC_COMPARE_BROWSE_FIRST, [this] { OnBrowseFirstFile(); });
    MapChooser(IDC_COMPARE_BROWSE_SECOND, [this] { OnBrowseSecondFile(); });
    MapClicked(IDC_COMPARE_START, [this] { OnStartCompare(); });
    MapClicked(IDC_COMPARE_CLOSE, [this] { OnOK(); });
    // Each field is paired with the same following control as in its browse handler, so the two
    // must be changed together.
    MapDropInto(IDC_COMPARE_FIRST_FILE, IDC_COMPARE_BROWSE_SECOND);
    MapDropInto(IDC_COMPARE_SECOND_FILE, IDC_COMPARE_START);
}

void CCompareDlg::OnBrowseFirstFile()
{
    BrowseInto(IDC_COMPARE_FIRST_FILE, IDC_COMPARE_BROWSE_SECOND);
}

void CCompareDlg::OnBrowseSecondFile()
{
    BrowseInto(IDC_COMPARE_SECOND_FILE, IDC_COMPARE_START);
}

void CCompareDlg::OnStartCompare()
{
    m_strFirstFile = ShownPath(GetDlgItemText(IDC_COMPARE_FIRST_FILE));
    m_strSecondFile = ShownPath(GetDlgItemText(IDC_COMPARE_SECOND_FILE));
    if (m_strFirstFile.empty()) {
        ShowMessage(IDS_FIRST_FILE_EMPTY, IDS_CAPTION_PROMPT, MB_ICONINFORMATION);
        return;
    }
    if (m_strSecondFile.empty()) {
        ShowMessage(IDS_SECOND_FILE_EMPTY, IDS_CAPTION_PROMPT, MB_ICONINFORMATION);
        return;
    }
    // The same text twice needs no comparison, and no file is opened.
    if (m_strFirstFile == m_strSecondFile) {
        ShowMessage(IDS_NO_DIFFERENCE, IDS_CAPTION_PROMPT, MB_ICONINFORMATION);
        return;
    }
    // The worker's lambda holds its own copy of the paths and window handle, so later edits to the
    // dialog's members cannot reach a running job.
    const CompareJobInputs inputs{m_strFirstFile, m_strSecondFile, GetSafeHwnd()};
    LaunchWorker([inputs] { return CompareThreadProc(inputs); });
}
