#include "checksum/ChecksumDlg.h"

#include "checksum/ChecksumJob.h"
#include "core/Catalogue.h"

CChecksumDlg::CChecksumDlg() : COperationDlg(IDD_CHECKSUM)
{
    MapClicked(IDC_CHECKSUM_BROWSE, [this] { OnBrowseFile(); });
    MapClicked(IDC_CHECKSUM_START, [this] { OnStartChecksum(); });
    MapClicked(IDC_CHECKSUM_CLOSE, [this] { OnOK(); });
}

void CChecksumDlg::OnOperationFinished(WPARAM wParam)
{
    SetDlgItemText(IDC_CHECKSUM_DIGEST, wParam != 0 ? reinterpret_cast<const char*>(wParam) : "");
}

void CChecksumDlg::OnBrowseFile()
{
    if (!BrowseInto(IDC_CHECKSUM_FILE, IDC_CHECKSUM_START))
        return;
    SetDlgItemText(IDC_CHECKSUM_DIGEST, "");
}

void CChecksumDlg::OnStartChecksum()
{
    const std::string path = GetDlgItemText(IDC_CHECKSUM_FILE);
    if (path.empty()) {
        ShowMessage(IDS_FILE_NAME_INCORRECT, IDS_CAPTION_ERROR, MB_ICONINFORMATION);
        return;
    }
    m_strFile = path;
    SetDlgItemText(IDC_CHECKSUM_DIGEST, "");
    const ChecksumJobInputs inputs{m_strFile, GetSafeHwnd()};
    LaunchWorker([inputs] {
        ChecksumThreadProc(inputs);
        return 0u;
    });
}
