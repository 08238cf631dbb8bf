// The dialog in which a file's MD5 digest is computed and shown.
#pragma once

#include "app/OperationDlg.h"

#include <string>

constexpr int IDD_CHECKSUM = 137;
constexpr int IDC_CHECKSUM_BROWSE = 1022;
constexpr int IDC_CHECKSUM_FILE = 1023;
constexpr int IDC_CHECKSUM_DIGEST = 1024;
constexpr int IDC_CHECKSUM_START = 1051;
constexpr int IDC_CHECKSUM_CLOSE = 8;

class CChecksumDlg : public COperationDlg {
public:
    CChecksumDlg();

    // The file of the last job started; a digest is shown only beside it.
    std::string m_strFile;

protected:
    // The engine's finish empties the digest; the job's carries the digest text.
    void OnOperationFinished(WPARAM wParam) override;

private:
    void OnBrowseFile();
    void OnStartChecksum();
    void OnFileChange();
};
