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
    // The unit of the size as typed, the power of 1024: selected when the
    // dialog opens, and again when the preset box goes back to it.
    int m_nSplitUnit = 2;
    // The preset box's choice: 0 the size as typed, k the k-th of kSizePresets.
    int m_nSizePreset = 0;
    // Equal parts instead of a size, from the parts field; 0: none asked for.
    unsigned m_nPartCount = 0;

private:
    void OnBrowseInput();
    void OnBrowseOutputDir();
    void OnStartSplit();
    void OnSizeSpin(int delta);
    void OnSizeChange();
    void OnPresetChange();
    // What the size field and its unit box show: the size as typed, or the preset's.
    void ShowSize();
    // The size's controls take input only while they are what the split uses.
    void EnableSizeControls();
    // The parts field's number into m_nPartCount; false after a box has said why it is none.
    bool TakePartCount();
    // A chosen or dropped input file, and its folder as the output folder.
    void TakeInputFile(const std::string& path);
    // A chosen or dropped folder, with the separator that ends every output folder.
    void TakeOutputDir(const std::string& folder);
};
