// The dialog in which a file's digest is computed and checked against the
// one expected, or every file a checksum file names is checked.
#pragma once

#include "operationdlg/OperationDlg.h"
#include "platform/Digest.h"
#include "res/DialogIds.h"

#include <string>

class CChecksumDlg : public COperationDlg {
public:
    CChecksumDlg();

    bool OnInitDialog() override;

    // The file of the last job started; a digest is shown only beside it.
    std::string m_strFile;
    // The algorithm chosen; set before the dialog opens, the one it opens with.
    DigestAlgorithm m_algorithm = DigestAlgorithm::MD5;

protected:
    // The engine's finish empties the digest; the job's carries the outcome.
    void OnOperationFinished(WPARAM wParam) override;

private:
    void OnBrowseFile();
    void OnBrowseExpected();
    void OnStartChecksum();
    void OnFileChange();
    void OnExpectedChange();
    void OnAlgorithmChange();
    // A chosen or dropped file: a digest shown is another file's.
    void TakeChecksumFile(const std::string& path);
    // Shows the algorithm in its box and names it in the digest's label; a digest shown is another algorithm's.
    void SelectAlgorithm(DigestAlgorithm algorithm);
    void ClearOutcome();
};
