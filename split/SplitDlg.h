// The dialog in which a file is split: input file, output folder, part size
// as a number and a unit.
#pragma once

#include "operationdlg/OperationDlg.h"
#include "res/DialogIds.h"

#include <cstdint>
#include <string>

// The largest size number: eight nines, as many digits as the field takes.
constexpr unsigned MAX_SPLIT_SIZE = 99999999;

class CSplitDlg : public COperationDlg {
public:
    CSplitDlg();

    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& dx) override;

    unsigned m_nSplitSize = 1;
    std::string m_strInputFile;
    std::string m_strOutputDir;
    std::uint64_t m_ullPartSize = 0;
    // The check box's state when the dialog opens, and when the split starts.
    bool m_bWriteChecksums = false;

private:
    void OnBrowseInput();
    void OnBrowseOutputDir();
    void OnStartSplit();
    void OnSizeSpin(int delta);
    void OnSizeChange();
    // A chosen or dropped input file, and its folder as the output folder.
    void TakeInputFile(const std::string& path);
    // A chosen or dropped folder, with the separator that ends every output folder.
    void TakeOutputDir(const std::string& folder);
};
