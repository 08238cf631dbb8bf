#include "platform/Dialog.h"

#include "platform/qt/DialogWindow.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>

namespace {

unsigned MouseFlags(const QMouseEvent* event)
{
    unsigned flags = 0;
    if (event->buttons() & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (event->buttons() & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (event->buttons() & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    if (event->modifiers() & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (event->modifiers() & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

CPoint PointOf(const QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    return {p.x(), p.y()};
}

} // namespace

void CDialog::Window::mouseMoveEvent(QMouseEvent* event)
{
    if (m_owner->m_mouseMove)
        m_owner->m_mouseMove(MouseFlags(event), PointOf(event));
    QDialog::mouseMoveEvent(event);
}

void CDialog::Window::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_owner->m_lButtonDown)
        m_owner->m_lButtonDown(MouseFlags(event), PointOf(event));
    QDialog::mousePressEvent(event);
}

void CDialog::Window::contextMenuEvent(QContextMenuEvent* event)
{
    if (systemMenu.empty()) {
        QDialog::contextMenuEvent(event);
        return;
    }
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const auto& [command, text] : systemMenu) {
        menu->addSeparator();
        menu->addAction(text, this, [this, command = command] {
            if (m_owner->m_sysCommand)
                m_owner->m_sysCommand(command);
        });
    }
    menu->popup(event->globalPos());
}

void CFont::CreateFont(int nHeight, int nWeight, bool bUnderline, const std::string& face)
{
    m_nHeight = nHeight;
    m_nWeight = nWeight;
    m_bUnderline = bUnderline;
    m_face = face;
}

CDialog::CDialog(int templateId) : m_templateId(templateId) {}

CDialog::~CDialog()
{
    DestroyHandle();
    delete m_window;
}

CDialog::Window* CDialog::GetWindow() const
{
    return m_window;
}

bool CDialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void CDialog::OnOK()
{
    if (UpdateData(true))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange&) {}

bool CDialog::UpdateData(bool bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(dx);
    return !dx.m_bFailed;
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto handler = m_messageMap.find(message);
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
