// The About box: name, version, logo, copyright and the program's page.
#pragma once

#include "app/LinkStatic.h"
#include "platform/Dialog.h"
#include "res/DialogIds.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
    bool OnInitDialog() override;

    const CLinkStatic& Link() const { return m_link; }

private:
    CFont m_linkFont;
    CLinkStatic m_link;
};
