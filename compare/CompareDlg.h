// The dialog in which two files are compared byte for byte.
#pragma once

#include "app/OperationDlg.h"

#include <string>

constexpr int IDD_COMPARE = 138;
constexpr int IDC_COMPARE_SECOND_FILE = 1004;
constexpr int IDC_COMPARE_FIRST_FILE = 1005;
constexpr int IDC_COMPARE_START = 1032;
constexpr int IDC_COMPARE_BROWSE_FIRST = 1033;
constexpr int IDC_COMPARE_BROWSE_SECOND = 1034;
constexpr int IDC_COMPARE_CLOSE = 8;

class CCompareDlg : public COperationDlg {
public:
    CCompareDlg();

    std::string m_strFirstFile;
    std::string m_strSecondFile;

private:
    void OnBrowseFirstFile();
    void OnBrowseSecondFile();
    void OnStartCompare();
};
