#include "app/CommandLine.h"
#include "app/PartwrightApp.h"
#include "platform/Shell.h"

int main(int argc, char* argv[])
{
    const CommandLine commandLine = ParseCommandLine(ProgramArguments(argc, argv));
    // Asked from a terminal: no window, and no display needed.
    if (commandLine.command == Command::Help || commandLine.command == Command::Version) {
        PrintText(commandLine.command == Command::Help ? UsageText() : VersionText());
        return 0;
    }
    InitPlatform(argv[0]);
    CPartwrightApp app;
    app.InitInstance(commandLine);
    // Its window is closed: the program ends now, also while a job still runs.
    ExitProgram(commandLine.command == Command::Wrong ? 2 : 0);
}
