/*
 * Passes the toolkit's mouse and menu events on to the handlers a dialog has set, and manages the
 * lifetime of its window. Mouse events go to the toolkit's own handling afterwards, whether or not
 * a handler was set.
 */
#include "platform/Dialog.h"

#include "platform/qt/DialogWindow.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>

namespace {

// Tells which buttons and keys are held during the event, not which one caused it: a move with the
// left button and Shift down gives MK_LBUTTON | MK_SHIFT.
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
    // popup returns at once, so the menu lives on the heap and deletes itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const auto& [command, text] : systemMenu) {
        menu->addSeparator();
        // The command is copied, because the action runs after this loop has ended.
        menu->addAction(text, this, [this, command = command] {
            if (m_owner->m_sysCommand)
                m_owner->m_sysCommand(command);
        });
    }
    menu->popup(event->globalPos());
}

CDialog::CDialog(int templateId) : m_templateId(templateId) {}

CDialog::~CDialog()
{
    // The handle goes before the window, so sends still queued for the dialog are answered first.
    DestroyHandle();
    delete m_window;
}

CDialog::Window* CDialog::GetWindow() const
{
    return m_window;
}
