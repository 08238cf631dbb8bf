// The toolkit's side of starting the program: its application object and the
// platform services that need it.
#pragma once

#include <memory>

class QApplication;

// The toolkit's application object, made without the command line: the
// program takes no arguments, and the toolkit's own (-reverse, -style,
// -platform, ...) must not change it. The platform may still be chosen with
// QT_QPA_PLATFORM. Nothing the toolkit would keep for the user is written.
std::unique_ptr<QApplication> MakeApplication(char* programPath);

// Makes MessageBox show real boxes and lets workers' sends reach the windows
// of the calling (user-interface) thread. Call once, after QApplication exists.
void InstallQtPlatform();
