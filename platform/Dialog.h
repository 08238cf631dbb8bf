// Stands in for the class library's CDialog and CFont: a
// dialog built from a numbered template in res/dialogs, its controls addressed
// by id, and a message map that binds control notifications and message
// numbers to handlers. Dialogs written against it never touch a Qt widget.
#pragma once

#include "platform/DataExchange.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Windows has its own of these, with the same values.
#ifndef _WIN32
constexpr unsigned MB_ICONEXCLAMATION = 0x0030;

// Key and button flags of a mouse message.
constexpr unsigned MK_LBUTTON = 0x0001;
constexpr unsigned MK_RBUTTON = 0x0002;
constexpr unsigned MK_SHIFT = 0x0004;
constexpr unsigned MK_CONTROL = 0x0008;
constexpr unsigned MK_MBUTTON = 0x0010;
#endif

struct CPoint {
    int x = 0;
    int y = 0;
};

// Left and top inside, right and bottom outside.
struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool PtInRect(CPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
};

struct CColor {
    int red = 0;
    int green = 0;
    int blue = 0;
};

class CFont {
public:
    static constexpr int FW_NORMAL = 400;
    static constexpr int FW_SEMIBOLD = 600;
    static constexpr int FW_BOLD = 700;

    // nHeight is the character cell height in pixels; the face falls back
    // to the system's sans-serif face where it is not installed.
    void CreateFont(int nHeight, int nWeight, bool bUnderline, const std::string& face);

    int m_nHeight = 0;
    int m_nWeight = FW_NORMAL;
    bool m_bUnderline = false;
    std::string m_face;
};


// What a control takes when files are dropped on it from a file manager.
enum class DropKind {
    File,   // one file
    Files,  // one file or several
    Folder, // one folder
    Paths,  // files and folders, one or several
};

class CDialog : public CMessageTarget {
public:
    explicit CDialog(int templateId);
    ~CDialog() override;

    // Runs the dialog modally; returns the result EndDialog was given.
    int DoModal();
    // Shows the dialog without a modal loop of its own.
    bool Create();
    // Hides the dialog, ends DoModal with result, and gives up the window
    // handle so that messages sent to it from now on return at once.
    void EndDialog(int result);

    virtual bool OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange& dx);
    bool UpdateData(bool bSaveAndValidate = true);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The platform's window behind the dialog, for the platform's own code
    // and its tests; its type is complete only there.
    class Window;
    Window* GetWindow() const;

    std::string GetDlgItemText(int id) const;
    // Sets the text only when it differs, so no change notice follows otherwise.
    void SetDlgItemText(int id, const std::string& text);
    void ShowDlgItem(int id, bool show);
    bool IsDlgItemVisible(int id) const;
    void EnableDlgItem(int id, bool enable);
    bool IsDlgItemEnabled(int id) const;
    // A check box's state; false for any other control.
    bool IsDlgButtonChecked(int id) const;
    void CheckDlgButton(int id, bool check);
    void SetDlgItemFont(int id, const CFont& font);
    // Announces a static to assistive technology as a link.
    void SetDlgItemLink(int id);
    void SetFocusDlgItem(int id);
    // The control that has, or last had, the keyboard focus in this dialog;
    // 0 when none of its controls has it.
    int GetFocusDlgItem() const;
    // The first control the tab key reaches as things stand: shown, enabled
    // and a tab stop; 0 when there is none.
    int GetFirstTabDlgItem() const;
    // Where the control is, in the dialog's client coordinates.
    CRect GetDlgItemRect(int id) const;

    void SetProgressPos(int id, int position);
    void LimitText(int id, int characters);
    void SetEditSel(int id, int start, int end);

    // Combo box and list box; a list box's current selection is its only selected item.
    void ResetContent(int id);
    int AddString(int id, const std::string& text);
    int InsertString(int id, int index, const std::string& text);
    void DeleteString(int id, int index);
    int GetCount(int id) const;
    std::string GetLBText(int id, int index) const;
    int GetCurSel(int id) const;
    void SetCurSel(int id, int index);

    // Repaints the changed parts of the dialog now.
    void UpdateWindow();
    // Repaints one control, asking the colour handler again.
    void InvalidateDlgItem(int id);
    // An item of the window's menu (on Linux its context menu).
    void AppendSystemMenuItem(UINT command, const std::string& text);

protected:
    void MapClicked(int id, std::function<void()> handler);
    void MapChange(int id, std::function<void()> handler);
    // Up reports -1 and down +1: the up-down control's default range runs
    // from 100 down to 0, so its up arrow lowers the position.
    void MapDeltaPos(int id, std::function<void(int delta)> handler);
    void MapMessage(UINT message, std::function<LRESULT(WPARAM, LPARAM)> handler);
    void MapMouseMove(std::function<void(unsigned flags, CPoint point)> handler);
    void MapLButtonDown(std::function<void(unsigned flags, CPoint point)> handler);
    // The text colour of a static; no value keeps the default.
    void MapCtlColor(std::function<std::optional<CColor>(int id)> handler);
    void MapSysCommand(std::function<void(UINT command)> handler);
    // Files or a folder dropped on the control, their paths as a chooser
    // gives them; any other drop is refused before it is made.
    void MapDropFiles(int id, DropKind kind, std::function<void(const std::vector<std::string>& paths)> handler);

private:
    friend class Window;
    friend class DialogBuilder;

    bool Build();
    // The control with that id, if the dialog has one of that kind.
    template <typename T>
    T* Find(int id) const;

    const int m_templateId;
    Window* m_window = nullptr;
    std::map<UINT, std::function<LRESULT(WPARAM, LPARAM)>> m_messageMap;
    std::map<int, std::function<void()>> m_clicked;
    std::map<int, std::function<void()>> m_changed;
    std::map<int, std::function<void(int)>> m_deltaPos;
    std::function<void(unsigned, CPoint)> m_mouseMove;
    std::function<void(unsigned, CPoint)> m_lButtonDown;
    std::function<std::optional<CColor>(int)> m_ctlColor;
    std::function<void(UINT)> m_sysCommand;
    std::map<int, std::pair<DropKind, std::function<void(const std::vector<std::string>&)>>> m_dropFiles;
};
