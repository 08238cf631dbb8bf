// The dialog in which a file is split: input file, output folder, part size
// as a number and a unit.
#pragma once

#include "app/OperationDlg.h"

#include <cstdint>
#include <string>

constexpr int IDD_SPLIT = 130;
constexpr int IDC_SPLIT_START = 1002;
constexpr int IDC_SPLIT_OUTPUT_DIR = 1004;
constexpr int IDC_SPLIT_INPUT_FILE = 1005;
constexpr int IDC_SPLIT_BROWSE_INPUT = 1006;
constexpr int IDC_SPLIT_BROWSE_OUTPUT = 1008;
constexpr int IDC_SPLIT_SIZE = 1009;
constexpr int IDC_SPLIT_UNIT = 1010;
constexpr int IDC_SPLIT_SPIN = 1046;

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

private:
    void OnBrowseInput();
    void OnBrowseOutputDir();
    void OnStartSplit();
    void OnSizeSpin(int delta);
    void OnSizeChange();
};
