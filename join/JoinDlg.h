// The dialog in which an ordered list of files is joined into one.
#pragma once

#include "operationdlg/OperationDlg.h"
#include "res/DialogIds.h"

#include <string>
#include <vector>

class CJoinDlg : public COperationDlg {
public:
    CJoinDlg();

    std::vector<std::string> m_arrSrcFiles;
    std::string m_strDstFile;

private:
    void OnSelectFiles();
    void OnDstFile();
    void OnMoveUp();
    void OnMoveDown();
    void OnDelete();
    void OnDeleteAll();
    void OnStartJoin();
    // Chosen or dropped files, appended to the list.
    void AddSources(const std::vector<std::string>& paths);

    // Moves the selected item one place by step, when there is room.
    void MoveSelection(int step);
};
