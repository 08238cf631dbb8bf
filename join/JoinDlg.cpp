/*
 * Lets the user build an ordered list of source files and pick a destination, then starts the join
 * on a worker. The constructor ties each control to a handler, and chosen and dropped files both
 * go through AddSources. The list control holds the working order; the member fields are filled
 * from it only when the join starts.
 */
#include "join/JoinDlg.h"

#include "core/Catalogue.h"
#include "join/JoinJob.h"
#include "join/NaturalOrder.h"
#include "platform/Path.h"

#include <algorithm>

CJoinDlg::CJoinDlg() : COperationDlg(IDD_JOIN, IDC_JOIN_START)
{
    MapChooser(IDC_JOIN_SELECT_FILES, [this] { OnSelectFiles(); });
    MapChooser(IDC_JOIN_DST_FILE, [this] { OnDstFile(); });
    MapClicked(IDC_JOIN_MOVE_UP, [this] { OnMoveUp(); });
    MapClicked(IDC_JOIN_MOVE_DOWN, [this] { OnMoveDown(); });
    MapClicked(IDC_JOIN_DELETE, [this] { OnDelete(); });
    MapClicked(IDC_JOIN_DELETE_ALL, [this] { OnDeleteAll(); });
    MapClicked(IDC_JOIN_START, [this] { OnStartJoin(); });
    MapDropFiles(IDC_JOIN_SOURCES, DropKind::Files,
                 [this](const std::vector<std::string>& paths) { AddSources(paths); });
    MapDropInto(IDC_JOIN_DESTINATION, IDC_JOIN_START);
}

void CJoinDlg::OnSelectFiles()
{
    std::vector<std::string> paths;
    if (ChooseFiles(paths))
        AddSources(paths);
}

void CJoinDlg::AddSources(const std::vector<std::string>& paths)
{
    // Parts chosen together go in the order of their numbers: .0002 before .0010.
    std::vector<std::string> ordered = paths;
    // Only the new batch is sorted; it goes after the items already listed, so an order set by
    // hand is kept.
    std::sort(ordered.begin(), ordered.end(), NaturalLess);
    for (const std::string& path : ordered)
        AddString(IDC_JOIN_SOURCES, ShownPath(path));
    EnableDlgItem(IDC_JOIN_DST_FILE, true);
}

void CJoinDlg::OnDstFile()
{
    BrowseInto(IDC_JOIN_DESTINATION, IDC_JOIN_START, false);
}

void CJoinDlg::MoveSelection(int step)
{
    const int selected = GetCurSel(IDC_JOIN_SOURCES);
    const int target = selected + step;
    // A negative index means nothing is selected. With three items, moving index 2 down gives
    // target 3, equal to the count, so nothing happens.
    if (selected < 0 || target < 0 || target >= GetCount(IDC_JOIN_SOURCES))
        return;
    const std::string text = GetLBText(IDC_JOIN_SOURCES, selected);
    DeleteString(IDC_JOIN_SOURCES, selected);
    // The target needs no adjustment after the deletion: moving index 1 of three to 2 inserts at
    // the end of the remaining two.
    InsertString(IDC_JOIN_SOURCES, target, text);
    SetCurSel(IDC_JOIN_SOURCES, target);
}

void CJoinDlg::OnMoveUp()
{
    MoveSelection(-1);
}

void CJoinDlg::OnMoveDown()
{
    MoveSelection(1);
}

void CJoinDlg::OnDelete()
{
    const int selected = GetCurSel(IDC_JOIN_SOURCES);
    if (selected < 0)
        return;
    DeleteString(IDC_JOIN_SOURCES, selected);
    // The item that took its place is selected; none after the last.
    SetCurSel(IDC_JOIN_SOURCES, selected < GetCount(IDC_JOIN_SOURCES) ? selected : -1);
}

void CJoinDlg::OnDeleteAll()
{
    ResetContent(IDC_JOIN_SOURCES);
}

void CJoinDlg::OnStartJoin()
{
    m_arrSrcFiles.clear();
    for (int i = 0; i < GetCount(IDC_JOIN_SOURCES); ++i)
        m_arrSrcFiles.push_back(GetLBText(IDC_JOIN_SOURCES, i));
    m_strDstFile = ShownPath(GetDlgItemText(IDC_JOIN_DESTINATION));
    // JoinThreadProc takes the first source without checking, so an empty list must stop here.
    if (m_arrSrcFiles.empty()) {
        ShowMessage(IDS_SOURCE_LIST_EMPTY, IDS_CAPTION_PROMPT, MB_ICONINFORMATION);
        return;
    }
    if (m_strDstFile.empty()) {
        ShowMessage(IDS_DESTINATION_EMPTY, IDS_CAPTION_PROMPT, MB_ICONINFORMATION);
        return;
    }
    // The worker gets its own copy of the inputs, so later edits in the dialog do not reach a
    // running join.
    const JoinJobInputs inputs{m_arrSrcFiles, m_strDstFile, GetSafeHwnd()};
    LaunchWorker([inputs] { return JoinThreadProc(inputs); });
}
