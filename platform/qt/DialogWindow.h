// The toolkit's window behind a CDialog, for the platform's own code and for
// tests that drive the dialogs through the toolkit.
#pragma once

#include "platform/Dialog.h"

#include <QDialog>
#include <QString>

#include <cassert>
#include <map>
#include <utility>
#include <vector>

// The property that marks a static as a link for assistive technology.
inline constexpr char kLinkProperty[] = "partwrightLink";

// The name a label gives the field it stands before: its text without the
// colon, half- or full-width, that ends it.
QString FieldName(const std::string& label);

class QContextMenuEvent;
class QMouseEvent;

class CDialog::Window : public QDialog {
public:
    Window(CDialog* owner, QWidget* parent) : QDialog(parent), m_owner(owner) {}

    QWidget* Item(int id) const
    {
        const auto item = items.find(id);
        return item == items.end() ? nullptr : item->second;
    }

    std::map<int, QWidget*> items;
    std::vector<std::pair<UINT, QString>> systemMenu;

protected:
    void reject() override { m_owner->OnCancel(); }
    void accept() override { m_owner->OnOK(); }
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    CDialog* m_owner;
};

template <typename T>
T* CDialog::Find(int id) const
{
    // A number the template lacks is a mistake in the program, never a
    // control that may be missing: debug builds and their tests stop on it.
    assert(m_window == nullptr || m_window->Item(id) != nullptr);
    return m_window != nullptr ? qobject_cast<T*>(m_window->Item(id)) : nullptr;
}
