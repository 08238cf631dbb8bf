// The dialog in which a file's MD5 digest is computed and shown.
#pragma once

#include "operationdlg/OperationDlg.h"
#include "res/DialogIds.h"

#include <string>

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
    // A chosen or dropped file: a digest shown is another file's.
    void TakeChecksumFile(const std::string& path);
};
