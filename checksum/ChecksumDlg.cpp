#include "checksum/ChecksumDlg.h"

#include "checksum/ChecksumJob.h"
#include "core/Catalogue.h"
#include "platform/Path.h"

CChecksumDlg::CChecksumDlg() : COperationDlg(IDD_CHECKSUM, IDC_CHECKSUM_START)
{
    MapChooser(IDC_CHECKSUM_BROWSE, [this] { OnBrowseFile(); });
    MapClicked(IDC_CHECKSUM_START, [this] { OnStartChecksum(); });
    MapClicked(IDC_CHECKSUM_CLOSE, [this] { OnOK(); });
    MapChange(IDC_CHECKSUM_FILE, [this] { OnFileChange(); });
    MapDropFiles(IDC_CHECKSUM_FILE, DropKind::File,
                 [this](const std::vector<std::string>& paths) { TakeChecksumFile(paths.front()); });
}

void CChecksumDlg::OnOperationFinished(WPARAM wParam)
{
    // Another file may have been chosen while the job ran.
    const bool besideItsFile = ShownPath(GetDlgItemText(IDC_CHECKSUM_FILE)) == m_strFile;
    SetDlgItemText(IDC_CHECKSUM_DIGEST, wParam != 0 && besideItsFile ? reinterpret_cast<const char*>(wParam) : "");
}

void CChecksumDlg::OnFileChange()
{
    if (ShownPath(GetDlgItemText(IDC_CHECKSUM_FILE)) != m_strFile)
        SetDlgItemText(IDC_CHECKSUM_DIGEST, "");
}

void CChecksumDlg::OnBrowseFile()
{
    std::string path;
    if (ChooseFile(path))
        TakeChecksumFile(path);
}

void CChecksumDlg::TakeChecksumFile(const std::string& path)
{
    TakeFile(IDC_CHECKSUM_FILE, IDC_CHECKSUM_START, path);
    SetDlgItemText(IDC_CHECKSUM_DIGEST, "");
}

void CChecksumDlg::OnStartChecksum()
{
    const std::string path = ShownPath(GetDlgItemText(IDC_CHECKSUM_FILE));
    if (path.empty()) {
        ShowMessage(IDS_FILE_NAME_INCORRECT, IDS_CAPTION_ERROR, MB_ICONINFORMATION);
        return;
    }
    m_strFile = path;
    SetDlgItemText(IDC_CHECKSUM_DIGEST, "");
    const ChecksumJobInputs inputs{m_strFile, GetSafeHwnd()};
    LaunchWorker([inputs] { return ChecksumThreadProc(inputs); });
}
