#include "app/PartwrightApp.h"
#include "platform/qt/Shell.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    CPartwrightApp app;
    app.InitInstance();
    // The hub is closed: the program ends now, also while a job still runs.
    ExitProgram(0);
}
