#include "app/PartwrightApp.h"
#include "platform/Shell.h"

int main(int, char* argv[])
{
    InitPlatform(argv[0]);
    CPartwrightApp app;
    app.InitInstance();
    // The hub is closed: the program ends now, also while a job still runs.
    ExitProgram(0);
}
