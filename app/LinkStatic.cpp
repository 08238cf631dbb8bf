#include "app/LinkStatic.h"

#include "platform/Shell.h"

CLinkStatic::CLinkStatic(CDialog& dialog) : m_dialog(dialog) {}

void CLinkStatic::Init()
{
    m_linkHot = false;
    m_linkRect = m_dialog.GetDlgItemRect(IDC_LINK);
    m_dialog.SetDlgItemLink(IDC_LINK);
    m_dialog.InvalidateDlgItem(IDC_LINK);
}

void CLinkStatic::OnMouseMove(unsigned, CPoint point)
{
    // Only moves over the dialog's own surface change the state, so leaving
    // the link straight onto a button keeps it hot.
    const bool inside = m_linkRect.PtInRect(point);
    if (inside == m_linkHot)
        return;
    SetClassCursor(inside);
    m_linkHot = inside;
    m_dialog.InvalidateDlgItem(IDC_LINK);
}

void CLinkStatic::OnLButtonDown(unsigned flags, CPoint point)
{
    // The left button alone: no Shift, no Control, no other button.
    if (m_linkRect.PtInRect(point) && flags == MK_LBUTTON)
        ShellExecute(m_dialog.GetDlgItemText(IDC_LINK));
}

std::optional<CColor> CLinkStatic::OnCtlColor(int id) const
{
    if (id != IDC_LINK)
        return std::nullopt;
    return m_linkHot ? kHotColor : kIdleColor;
}
