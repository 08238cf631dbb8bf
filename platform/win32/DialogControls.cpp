/*
 * Reads and changes a dialog's controls by their numbers, by sending them Windows messages. The
 * accessors that take a control number look it up through ItemOf, and without a window they do
 * nothing or return an empty, zero, false or -1 result. Text crosses between the program's strings
 * and the system's wide ones through Widen and Narrow. Combo boxes and list boxes share one set of
 * methods: MessagesOf picks the message table that fits the control's class. Fonts and list widths
 * are kept in the dialog's Window object, so they last as long as it does.
 */
#include "platform/Dialog.h"

#include "platform/win32/DialogWindow.h"
#include "platform/win32/Unicode.h"

#include <commctrl.h>

#include <algorithm>
#include <cwchar>

namespace {

std::wstring WindowText(HWND window)
{
    // The extra character makes room for the terminator, which the copied count leaves out. For
    // "abc" the buffer holds 4, the call returns 3, and the resize drops the terminator from the
    // string.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The messages of one kind of list control: combo box or list box.
struct ListMessages {
    // Both tables below fill these by position, so a field added or moved here must change in the
    // same place in each of them.
    UINT reset, insert, remove, count, textLength, text, getSelection, setSelection;
};
constexpr ListMessages kComboMessages{CB_RESETCONTENT, CB_INSERTSTRING, CB_DELETESTRING, CB_GETCOUNT,
                                      CB_GETLBTEXTLEN, CB_GETLBTEXT,    CB_GETCURSEL,    CB_SETCURSEL};
constexpr ListMessages kListMessages{LB_RESETCONTENT, LB_INSERTSTRING, LB_DELETESTRING, LB_GETCOUNT,
                                     LB_GETTEXTLEN,   LB_GETTEXT,      LB_GETCURSEL,    LB_SETCURSEL};

// Gives null for a control of another class and for a null item, so callers need only this one
// check before sending. The tables are single objects, which lets callers compare the pointer with
// &kListMessages to recognise a list box.
const ListMessages* MessagesOf(HWND item)
{
    switch (ClassOf(item)) {
    case ControlClass::ComboBox:
        return &kComboMessages;
    case ControlClass::ListBox:
        return &kListMessages;
    case ControlClass::Other:
        break;
    }
    return nullptr;
}

// The width of a text in the control's own font, in pixels.
int TextWidth(HWND item, const std::wstring& text)
{
    const HDC context = ::GetDC(item);
    // A new context measures in its default font, so the control's own is selected first. The
    // previous one goes back before the context is released.
    const auto previous = ::SelectObject(context, reinterpret_cast<HFONT>(::SendMessageW(item, WM_GETFONT, 0, 0)));
    SIZE size{};
    ::GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(context, previous);
    ::ReleaseDC(item, context);
    return size.cx;
}

// The control, or none while the dialog has no window.
HWND ItemOf(const CDialog* dialog, int id)
{
    const CDialog::Window* window = dialog->GetWindow();
    return window != nullptr ? window->Item(id) : nullptr;
}

} // namespace

ControlClass ClassOf(HWND item)
{
    // The name stays empty for a null item, matches neither class and ends as Other.
    wchar_t name[32] = {};
    if (item != nullptr)
        ::GetClassNameW(item, name, static_cast<int>(std::size(name)));
    if (_wcsicmp(name, WC_COMBOBOXW) == 0)
        return ControlClass::ComboBox;
    if (_wcsicmp(name, WC_LISTBOXW) == 0)
        return ControlClass::ListBox;
    return ControlClass::Other;
}

std::string CDialog::GetDlgItemText(int id) const
{
    const HWND item = ItemOf(this, id);
    return item != nullptr ? Narrow(WindowText(item)) : std::string();
}

void CDialog::SetDlgItemText(int id, const std::string& text)
{
    const HWND item = ItemOf(this, id);
    // Combo boxes and list boxes are left alone: their contents go through the list methods below.
    if (item == nullptr || ClassOf(item) != ControlClass::Other)
        return;
    // Setting a single-line edit's text sends EN_CHANGE, which runs the dialog's change handler
    // even when the text is the same. Skipping equal text avoids that, and a needless repaint.
    if (const std::wstring value = Widen(text); WindowText(item) != value)
        ::SetWindowTextW(item, value.c_str());
}

void CDialog::ShowDlgItem(int id, bool show)
{
    if (const HWND item = ItemOf(this, id))
        ::ShowWindow(item, show ? SW_SHOW : SW_HIDE);
}

bool CDialog::IsDlgItemVisible(int id) const
{
    // Visible within the dialog, whether or not the dialog itself is shown.
    const HWND item = ItemOf(this, id);
    // IsWindowVisible would also require the parents to be visible, so the control's own style bit
    // is read instead.
    return item != nullptr && (::GetWindowLongPtrW(item, GWL_STYLE) & WS_VISIBLE) != 0;
}

void CDialog::EnableDlgItem(int id, bool enable)
{
    if (const HWND item = ItemOf(this, id))
        ::EnableWindow(item, enable);
}

bool CDialog::IsDlgItemEnabled(int id) const
{
    const HWND item = ItemOf(this, id);
    return item != nullptr && ::IsWindowEnabled(item);
}

bool CDialog::IsDlgButtonChecked(int id) const
{
    const HWND item = ItemOf(this, id);
    // The third, indeterminate state of a check box counts as not checked.
    return item != nullptr && ::SendMessageW(item, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void CDialog::CheckDlgButton(int id, bool check)
{
    if (const HWND item = ItemOf(this, id))
        ::SendMessageW(item, BM_SETCHECK, check ? BST_CHECKED : BST_UNCHECKED, 0);
}

void CDialog::SetDlgItemFont(int id, const CFont& font)
{
    const HWND item = ItemOf(this, id);
    if (item == nullptr)
        return;
    // A positive height asks for the character cell height; a face not
    // installed falls back to the system's sans-serif face.
    const HFONT handle = ::CreateFontW(font.m_nHeight, 0, 0, 0, font.m_nWeight, FALSE, font.m_bUnderline, FALSE,
                                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                       DEFAULT_PITCH | FF_SWISS, Widen(font.m_face).c_str());
    if (handle == nullptr)
        return;
    // The control only borrows the font. The Window object deletes it after destroying the dialog
    // window, so it must not be deleted here, nor when a later call replaces it.
    m_window->fonts.push_back(handle);
    ::SendMessageW(item, WM_SETFONT, reinterpret_cast<WPARAM>(handle), TRUE);
}

// The system's accessibility already names a static by its text; it has no
// role of a link for a plain static, so this one keeps the role of a text.
void CDialog::SetDlgItemLink(int) {}

void CDialog::SetFocusDlgItem(int id)
{
    // The dialog's own way, which also moves the default button's mark.
    if (const HWND item = ItemOf(this, id))
        ::SendMessageW(m_window->hwnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(item), TRUE);
}

int CDialog::GetFocusDlgItem() const
{
    if (m_window == nullptr || m_window->hwnd == nullptr)
        return 0;
    HWND focus = ::GetFocus();
    // This check also guarantees that the climb below ends: the dialog is an ancestor of the
    // focus. With the focus in the edit field inside a combo box, one step up reaches the combo
    // box, whose number is returned.
    if (focus == nullptr || !::IsChild(m_window->hwnd, focus))
        return 0;
    // A control may be made of several windows, one of which takes the focus.
    while (::GetParent(focus) != m_window->hwnd)
        focus = ::GetParent(focus);
    return ::GetDlgCtrlID(focus);
}

int CDialog::GetFirstTabDlgItem() const
{
    if (m_window == nullptr || m_window->hwnd == nullptr)
        return 0;
    // From no control, the system's tab order starts at the first.
    const HWND first = ::GetNextDlgTabItem(m_window->hwnd, nullptr, FALSE);
    return first != nullptr ? ::GetDlgCtrlID(first) : 0;
}

CRect CDialog::GetDlgItemRect(int id) const
{
    const HWND item = ItemOf(this, id);
    if (item == nullptr)
        return {};
    // The rectangle arrives in screen coordinates and is mapped as two points to the dialog's
    // client area. With the client area's corner at (100, 200), a control from (140, 260) to (240,
    // 283) becomes {40, 60, 140, 83}.
    RECT r{};
    ::GetWindowRect(item, &r);
    ::MapWindowPoints(nullptr, m_window->hwnd, reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right, r.bottom};
}

void CDialog::SetProgressPos(int id, int position)
{
    if (const HWND item = ItemOf(this, id))
        ::SendMessageW(item, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

// Limits what the user can type; text set by SetDlgItemText may be longer.
void CDialog::LimitText(int id, int characters)
{
    if (const HWND item = ItemOf(this, id))
        ::SendMessageW(item, EM_LIMITTEXT, static_cast<WPARAM>(characters), 0);
}

void CDialog::SetEditSel(int id, int start, int end)
{
    if (const HWND item = ItemOf(this, id))
        ::SendMessageW(item, EM_SETSEL, static_cast<WPARAM>(start), end);
}

void CDialog::ResetContent(int id)
{
    const HWND item = ItemOf(this, id);
    if (const ListMessages* list = MessagesOf(item)) {
        ::SendMessageW(item, list->reset, 0, 0);
        if (list == &kListMessages) {
            // Forgets the widest text, so that the next insertion measures from zero again instead
            // of keeping the old scroll range.
            m_window->listWidths.erase(id);
            ::SendMessageW(item, LB_SETHORIZONTALEXTENT, 0, 0);
        }
    }
}

int CDialog::AddString(int id, const std::string& text)
{
    // Inserting at the count, index 3 after three items, keeps the caller's order even in a
    // control with a sorting style, which an add message would sort.
    return InsertString(id, GetCount(id), text);
}

int CDialog::InsertString(int id, int index, const std::string& text)
{
    const HWND item = ItemOf(this, id);
    const ListMessages* list = MessagesOf(item);
    if (list == nullptr)
        return -1;
    const std::wstring value = Widen(text);
    const auto inserted = ::SendMessageW(item, list->insert, static_cast<WPARAM>(index),
                                         reinterpret_cast<LPARAM>(value.c_str()));
    if (list == &kListMessages) {
        // The horizontal scroll bar appears once a text is wider than the box.
        int& widest = m_window->listWidths[id];
        // A new entry starts at zero and only grows until ResetContent; DeleteString does not
        // narrow it. With 120 stored, a text of 150 pixels and edges of 2, the extent becomes 154.
        widest = std::max(widest, TextWidth(item, value) + 2 * ::GetSystemMetrics(SM_CXEDGE));
        ::SendMessageW(item, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest), 0);
    }
    // The system's errors are different negative numbers, for a bad index or for lack of memory;
    // callers see -1 for both.
    return inserted < 0 ? -1 : static_cast<int>(inserted);
}

void CDialog::DeleteString(int id, int index)
{
    const HWND item = ItemOf(this, id);
    if (const ListMessages* list = MessagesOf(item))
        ::SendMessageW(item, list->remove, static_cast<WPARAM>(index), 0);
}

int CDialog::GetCount(int id) const
{
    const HWND item = ItemOf(this, id);
    const ListMessages* list = MessagesOf(item);
    return list != nullptr ? static_cast<int>(::SendMessageW(item, list->count, 0, 0)) : 0;
}

std::string CDialog::GetLBText(int id, int index) const
{
    const HWND item = ItemOf(this, id);
    const ListMessages* list = MessagesOf(item);
    if (list == nullptr)
        return {};
    const auto length = ::SendMessageW(item, list->textLength, static_cast<WPARAM>(index), 0);
    // An index out of range answers with a negative length, which must not reach the buffer size
    // below.
    if (length < 0)
        return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const auto copied = ::SendMessageW(item, list->text, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied < 0 ? 0 : static_cast<std::size_t>(copied));
    return Narrow(text);
}

int CDialog::GetCurSel(int id) const
{
    // A list box here selects one item at most: its current selection is that item.
    const HWND item = ItemOf(this, id);
    const ListMessages* list = MessagesOf(item);
    if (list == nullptr)
        return -1;
    const auto selected = ::SendMessageW(item, list->getSelection, 0, 0);
    return selected < 0 ? -1 : static_cast<int>(selected);
}

void CDialog::SetCurSel(int id, int index)
{
    const HWND item = ItemOf(this, id);
    // An index of -1 clears the selection. The control sends no selection notice for this message,
    // so the dialog's change handler does not run.
    if (const ListMessages* list = MessagesOf(item))
        ::SendMessageW(item, list->setSelection, static_cast<WPARAM>(index), 0);
}

void CDialog::UpdateWindow()
{
    // Paints what has changed, the controls included, now rather than later.
    if (m_window != nullptr && m_window->hwnd != nullptr)
        ::RedrawWindow(m_window->hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// Only marks the control for repainting; UpdateWindow can then make it happen at once.
void CDialog::InvalidateDlgItem(int id)
{
    // Painting asks the colour handler again (WM_CTLCOLORSTATIC).
    if (const HWND item = ItemOf(this, id))
        ::InvalidateRect(item, nullptr, TRUE);
}

void CDialog::AppendSystemMenuItem(UINT command, const std::string& text)
{
    if (m_window == nullptr || m_window->hwnd == nullptr)
        return;
    // FALSE gives this window its own copy of the menu to change. A chosen item comes back as
    // WM_SYSCOMMAND, and each call here adds its own separator.
    const HMENU menu = ::GetSystemMenu(m_window->hwnd, FALSE);
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING, command, Widen(text).c_str());
}
