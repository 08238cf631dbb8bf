#include "app/PartwrightApp.h"

#include "app/PartwrightDlg.h"
#include "platform/qt/DialogTemplate.h"
#include "platform/qt/Shell.h"

#include <QApplication>
#include <QIcon>

bool CPartwrightApp::InitInstance()
{
    QApplication::setApplicationName(QString::fromStdString(MakerText("name")));
    QApplication::setWindowIcon(QIcon(":/partwright.png"));
    InstallQtPlatform();
    CPartwrightDlg hub;
    hub.DoModal();
    return false;
}
