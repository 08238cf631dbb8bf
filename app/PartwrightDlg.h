// The hub: the program's only top-level window, opening each operation's
// dialog and the About box.
#pragma once

#include "app/LinkStatic.h"
#include "platform/Dialog.h"

constexpr int IDD_PARTWRIGHT_DIALOG = 102;
constexpr int IDC_HUB_SPLIT = 3;
constexpr int IDC_HUB_JOIN = 4;
constexpr int IDC_HUB_EXIT = 1000;
constexpr int IDC_HUB_ABOUT = 1001;
constexpr int IDC_HUB_CHECKSUM = 1018;
constexpr int IDC_HUB_COMPARE = 1025;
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
