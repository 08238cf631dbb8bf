/*
 * Maps the operation buttons to modal dialogs, so a click's handler returns only when the opened
 * dialog closes. The About box has two ways in, its button and an item added to the system menu.
 * Mouse and colour messages go to the link, which OnInitDialog places after setting its font.
 */
#include "app/PartwrightDlg.h"

#include "app/AboutDlg.h"
#include "checksum/ChecksumDlg.h"
#include "compare/CompareDlg.h"
#include "core/Catalogue.h"
#include "operationdlg/OperationDlg.h"
#include "join/JoinDlg.h"
#include "split/SplitDlg.h"

namespace {

// Every opening starts afresh: a new dialog, run modally, then gone.
template <typename Dialog>
void RunModal()
{
    Dialog dialog;
    dialog.DoModal();
}

} // namespace

CPartwrightDlg::CPartwrightDlg() : CDialog(IDD_PARTWRIGHT_DIALOG), m_link(*this)
{
    MapSysCommand([this](UINT command) { OnSysCommand(command); });
    MapClicked(IDC_HUB_SPLIT, [] { RunModal<CSplitDlg>(); });
    MapClicked(IDC_HUB_JOIN, [] { RunModal<CJoinDlg>(); });
    MapClicked(IDC_HUB_EXIT, [this] { OnOK(); });
    MapClicked(IDC_HUB_ABOUT, [] { RunModal<CAboutDlg>(); });
    MapClicked(IDC_HUB_CHECKSUM, [] { RunModal<CChecksumDlg>(); });
    MapClicked(IDC_HUB_COMPARE, [] { RunModal<CCompareDlg>(); });
    MapMouseMove([this](unsigned flags, CPoint point) { m_link.OnMouseMove(flags, point); });
    MapLButtonDown([this](unsigned flags, CPoint point) { m_link.OnLButtonDown(flags, point); });
    MapCtlColor([this](int id) { return m_link.OnCtlColor(id); });
}

bool CPartwrightDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // With an empty text no item is added; the About button still works.
    if (const std::string about = LoadString(IDS_ABOUT_ITEM); !about.empty())
        AppendSystemMenuItem(IDM_ABOUTBOX, about);
    CreateTitleFont(m_titleFont);
    SetDlgItemFont(IDC_TITLE, m_titleFont);
    m_linkFont.CreateFont(18, CFont::FW_SEMIBOLD, true, "宋体");
    SetDlgItemFont(IDC_LINK, m_linkFont);
    m_link.Init();
    return true;
}

void CPartwrightDlg::OnSysCommand(UINT command)
{
    // The system uses the low four bits of a command itself, so they are masked off: 0x0013
    // becomes 0x0010 and matches.
    if ((command & 0xFFF0) == IDM_ABOUTBOX)
        RunModal<CAboutDlg>();
}
