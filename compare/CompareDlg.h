// The dialog in which two files are compared byte for byte.
#pragma once

#include "operationdlg/OperationDlg.h"
#include "res/DialogIds.h"

#include <string>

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
