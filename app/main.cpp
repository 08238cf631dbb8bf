#include "app/CommandLine.h"
#include "app/PartwrightApp.h"
#include "core/Catalogue.h"
#include "platform/Shell.h"

int main(int argc, char* argv[])
{
    const CommandLine commandLine = ParseCommandLine(ProgramArguments(argc, argv));
    // Asked from a terminal: no window, and no display needed.
    if (commandLine.command == Command::Help || commandLine.command == Command::Version) {
        PrintText(commandLine.command == Command::Help ? UsageText() : VersionText());
        return 0;
    }
    // Whoever typed wrong arguments in a terminal reads why there, box or not.
    if (commandLine.command == Command::Wrong)
        PrintText(commandLine.problem, Stream::Error);
    if (!DisplayAvailable()) {
        if (commandLine.command == Command::Wrong)
            return 2;
        PrintText(LoadString(IDS_NO_DISPLAY) + "\n", Stream::Error);
        return 1;
    }
    InitPlatform(argv[0]);
    CPartwrightApp app;
    app.InitInstance(commandLine);
    // Its window is closed: the program ends now, also while a job still runs.
    ExitProgram(commandLine.command == Command::Wrong ? 2 : 0);
}
