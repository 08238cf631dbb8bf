/*
 * Hands the dialog's mouse and colour messages to the link member, which learns its area in
 * OnInitDialog, once the controls exist.
 */
#include "app/AboutDlg.h"

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX), m_link(*this)
{
    MapMouseMove([this](unsigned flags, CPoint point) { m_link.OnMouseMove(flags, point); });
    MapLButtonDown([this](unsigned flags, CPoint point) { m_link.OnLButtonDown(flags, point); });
    MapCtlColor([this](int id) { return m_link.OnCtlColor(id); });
}

bool CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_linkFont.CreateFont(18, CFont::FW_BOLD, true, "Tahoma");
    SetDlgItemFont(IDC_LINK, m_linkFont);
    // Also resets the hot state.
    m_link.Init();
    return true;
}
