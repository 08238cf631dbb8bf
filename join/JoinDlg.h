// The dialog in which an ordered list of files is joined into one.
#pragma once

#include "app/OperationDlg.h"

#include <string>
#include <vector>

constexpr int IDD_JOIN = 132;
constexpr int IDC_JOIN_DESTINATION = 1004;
constexpr int IDC_JOIN_SELECT_FILES = 1006;
constexpr int IDC_JOIN_DST_FILE = 1008;
constexpr int IDC_JOIN_START = 1013;
constexpr int IDC_JOIN_SOURCES = 1026;
constexpr int IDC_JOIN_DELETE_ALL = 1027;
constexpr int IDC_JOIN_DELETE = 1028;
constexpr int IDC_JOIN_MOVE_UP = 1029;
constexpr int IDC_JOIN_MOVE_DOWN = 1030;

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

    // Moves the selected item one place by step, when there is room.
    void MoveSelection(int step);
};
