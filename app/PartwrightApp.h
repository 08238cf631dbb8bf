// The application object: runs the hub; the program ends when it closes.
#pragma once

class CPartwrightApp {
public:
    // Always false: there is no message loop after the hub.
    bool InitInstance();
};
