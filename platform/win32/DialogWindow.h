// The system's dialog window behind a CDialog, for the platform's own code.
#pragma once

#include "platform/Dialog.h"

#include <cassert>
#include <map>
#include <vector>

class CDialog::Window {
public:
    explicit Window(CDialog* owner) : m_owner(owner) {}
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    // Destroys a modeless window still open, then the fonts its controls used.
    ~Window();

    // The dialog procedure of every dialog of the program; lParam of
    // WM_INITDIALOG is the CDialog.
    static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND Item(int id) const
    {
        // A number the template lacks is a mistake in the program, never a
        // control that may be missing: debug builds stop on it.
        const HWND item = hwnd != nullptr ? ::GetDlgItem(hwnd, id) : nullptr;
        assert(hwnd == nullptr || item != nullptr);
        return item;
    }

    HWND hwnd = nullptr;
    bool modal = false;
    // Once ended, the dialog takes no more messages of its own.
    bool ended = false;
    std::vector<HFONT> fonts;
    // The widest text of each list box, for its horizontal scroll bar.
    std::map<int, int> listWidths;

private:
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Initialize();
    void OnCommand(int id, int code);

    CDialog* const m_owner;
};

// The dialog now running modally innermost, or none: what a new dialog is
// modal over, and what the class cursor is set on.
HWND TopModalWindow();

// The system's class of a control, as the dialog accessors tell them apart.
enum class ControlClass { Other, ComboBox, ListBox };
ControlClass ClassOf(HWND item);
