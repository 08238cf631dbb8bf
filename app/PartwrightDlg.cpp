#include "app/PartwrightDlg.h"

#include "app/AboutDlg.h"
#include "core/Catalogue.h"
#include "core/OperationDlg.h"
#include "split/SplitDlg.h"

CPartwrightDlg::CPartwrightDlg() : CDialog(IDD_PARTWRIGHT_DIALOG), m_link(*this)
{
    MapSysCommand([this](UINT command) { OnSysCommand(command); });
    MapClicked(IDC_HUB_SPLIT, [this] { OnSplit(); });
    MapClicked(IDC_HUB_EXIT, [this] { OnOK(); });
    MapClicked(IDC_HUB_ABOUT, [this] { OnAbout(); });
    MapMouseMove([this](unsigned flags, CPoint point) { m_link.OnMouseMove(flags, point); });
    MapLButtonDown([this](unsigned flags, CPoint point) { m_link.OnLButtonDown(flags, point); });
    MapCtlColor([this](int id) { return m_link.OnCtlColor(id); });
}

bool CPartwrightDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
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
    if ((command & 0xFFF0) == IDM_ABOUTBOX)
        OnAbout();
}

void CPartwrightDlg::OnSplit()
{
    CSplitDlg dialog;
    dialog.DoModal();
}

void CPartwrightDlg::OnAbout()
{
    CAboutDlg dialog;
    dialog.DoModal();
}
