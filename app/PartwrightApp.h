// The application object: prepares the toolkit, runs the hub, and ends the
// program when the hub closes.
#pragma once

class CPartwrightApp {
public:
    // Always false: there is no message loop after the hub.
    bool InitInstance();
};
