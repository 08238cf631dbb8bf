// The part of the dialog stand-in that is the same on every platform: the
// class library's default handlers, data exchange and the message map.
#include "platform/Dialog.h"

void CFont::CreateFont(int nHeight, int nWeight, bool bUnderline, const std::string& face)
{
    m_nHeight = nHeight;
    m_nWeight = nWeight;
    m_bUnderline = bUnderline;
    m_face = face;
}

// Puts the members' values into the fields; an override that calls this first can then change the
// controls.
bool CDialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

// A failed exchange keeps the dialog open, so the person can correct the field.
void CDialog::OnOK()
{
    if (UpdateData(true))
        EndDialog(IDOK);
}

// Ends without an exchange, so unfinished or invalid text does not hold the dialog open.
void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange&) {}

// Each call makes a new CDataExchange, so an earlier failure does not carry over. Without an
// override of DoDataExchange nothing can fail and the result is true.
bool CDialog::UpdateData(bool bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(dx);
    return !dx.m_bFailed;
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto handler = m_messageMap.find(message);
    // A message without a handler gives 0, the same as a handler that returns 0.
    return handler == m_messageMap.end() ? 0 : handler->second(wParam, lParam);
}

void CDialog::MapClicked(int id, std::function<void()> handler)
{
    m_clicked[id] = std::move(handler);
}

void CDialog::MapChange(int id, std::function<void()> handler)
{
    m_changed[id] = std::move(handler);
}

void CDialog::MapDeltaPos(int id, std::function<void(int)> handler)
{
    m_deltaPos[id] = std::move(handler);
}

void CDialog::MapMessage(UINT message, std::function<LRESULT(WPARAM, LPARAM)> handler)
{
    // Assignment replaces: mapping a message again drops its earlier handler, as it does for a
    // control id in the other maps.
    m_messageMap[message] = std::move(handler);
}

void CDialog::MapMouseMove(std::function<void(unsigned, CPoint)> handler)
{
    m_mouseMove = std::move(handler);
}

void CDialog::MapLButtonDown(std::function<void(unsigned, CPoint)> handler)
{
    m_lButtonDown = std::move(handler);
}

void CDialog::MapCtlColor(std::function<std::optional<CColor>(int)> handler)
{
    m_ctlColor = std::move(handler);
}

void CDialog::MapSysCommand(std::function<void(UINT)> handler)
{
    m_sysCommand = std::move(handler);
}

void CDialog::MapDropFiles(int id, DropKind kind, std::function<void(const std::vector<std::string>&)> handler)
{
    m_dropFiles[id] = {kind, std::move(handler)};
}
