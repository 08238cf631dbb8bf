#include "app/PartwrightApp.h"
#include "platform/qt/Shell.h"

#include <QApplication>

int main(int, char* argv[])
{
    const std::unique_ptr<QApplication> application = MakeApplication(argv[0]);
    CPartwrightApp app;
    app.InitInstance();
    // The hub is closed: the program ends now, also while a job still runs.
    ExitProgram(0);
}
