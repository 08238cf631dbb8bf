// Stands in for the shell and window-system services the dialogs call:
// the application object, the message box presenter, the file and folder choosers, opening an
// address with the desktop's default handler, and the class cursor.
#pragma once

#include <memory>
#include <string>
#include <vector>

class CDialog;
class QApplication;

// The toolkit's application object, made without the command line: the
// program takes no arguments, and the toolkit's own (-reverse, -style,
// -platform, ...) must not change it. The platform may still be chosen with
// QT_QPA_PLATFORM. Nothing the toolkit would keep for the user is written.
std::unique_ptr<QApplication> MakeApplication(char* programPath);

// Makes MessageBox show real boxes and lets workers' sends reach the windows
// of the calling (user-interface) thread. Call once, after QApplication exists.
void InstallQtPlatform();

// Ends the program at once, jobs still running included: boxes asked for from
// now on are answered Cancel, and nothing is torn down that a worker may still use.
[[noreturn]] void ExitProgram(int code);

// filter is in the class library's syntax: "label|pattern|...||"; an empty
// pattern lists every file. Returns false when the person cancels. Without
// mustExist a new name may be typed.
bool ChooseOpenFile(CDialog* owner, const std::string& title, const std::string& filter, std::string& path,
                    bool mustExist = true);
bool ChooseOpenFiles(CDialog* owner, const std::string& title, const std::string& filter,
                     std::vector<std::string>& paths);
bool ChooseFolder(CDialog* owner, const std::string& title, std::string& path);

// Opens the text, an address, with the desktop's default handler.
void ShellExecute(const std::string& text);

// The pointer shape every window of the program shows: the hand or the arrow.
void SetClassCursor(bool hand);
