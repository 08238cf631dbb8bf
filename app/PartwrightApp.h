// The application object: runs the hub, or the one operation's dialog the
// program was started for; the program ends when it closes.
#pragma once

struct CommandLine;

class CPartwrightApp {
public:
    // Always false: there is no message loop after the window it runs.
    bool InitInstance(const CommandLine& commandLine);
};
