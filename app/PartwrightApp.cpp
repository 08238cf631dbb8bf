#include "app/PartwrightApp.h"

#include "app/PartwrightDlg.h"

bool CPartwrightApp::InitInstance()
{
    CPartwrightDlg hub;
    hub.DoModal();
    return false;
}
