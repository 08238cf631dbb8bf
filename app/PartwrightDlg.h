// The hub: the program's only top-level window, opening each operation's
// dialog and the About box.
#pragma once

#include "app/LinkStatic.h"
#include "platform/Dialog.h"
#include "res/DialogIds.h"

constexpr UINT IDM_ABOUTBOX = 0x0010;

class CPartwrightDlg : public CDialog {
public:
    CPartwrightDlg();
    bool OnInitDialog() override;

    const CLinkStatic& Link() const { return m_link; }

private:
    void OnSysCommand(UINT command);

    CFont m_titleFont;
    CFont m_linkFont;
    CLinkStatic m_link;
};
