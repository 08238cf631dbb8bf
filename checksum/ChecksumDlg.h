// The dialog in which a file's digest is computed and checked against the
// one expected, or every file a checksum file names is checked, or every
// file of several files and folders is written into a checksum list.
#pragma once

#include "operationdlg/OperationDlg.h"
#include "platform/Digest.h"
#include "res/DialogIds.h"

#include <string>
#include <vector>

class CChecksumDlg : public COperationDlg {
public:
    CChecksumDlg();

    bool OnInitDialog() override;

    // The file of the last job started (for several paths, the field's text
    // then); a digest is shown only beside it.
    std::string m_strFile;
    // The algorithm chosen; set before the dialog opens, the one it opens with.
    DigestAlgorithm m_algorithm = DigestAlgorithm::MD5;
    // The checksum list to write, set before the dialog opens: the save
    // chooser is then not shown. Empty: the person chooses.
    std::string m_strOutput;
    // Whether the box "Also name files not in the list" is ticked when the dialog opens.
    bool m_bReportUnlisted = false;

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
    void OnCopyDigest();
    void OnSaveReport();
    LRESULT OnOperationFile(WPARAM wParam, LPARAM lParam);
    // A chosen or dropped file: a digest shown is another file's.
    void TakeChecksumFile(const std::string& path);
    // Files and folders chosen or dropped: one file is taken as before, more
    // are kept here and named in the field.
    void TakeChecksumPaths(const std::vector<std::string>& paths);
    // What Start works on: the paths kept while the field names them, else the field's one path.
    std::vector<std::string> ChecksumPaths() const;
    // Asks where the list goes (and whether to replace one there), then
    // starts the job that writes it.
    void StartList(const std::vector<std::string>& paths);
    // Shows the algorithm in its box and names it in the digest's label; a digest shown is another algorithm's.
    void SelectAlgorithm(DigestAlgorithm algorithm);
    void ShowDigest(const std::string& digest);
    void ClearOutcome();

    // The files and folders the field names, while it shows m_strPathsShown.
    std::vector<std::string> m_paths;
    std::string m_strPathsShown;
    // The last job's whole report, for Save report; the folder it offers to save it in.
    std::string m_strReport;
    std::string m_strReportFolder;
};
