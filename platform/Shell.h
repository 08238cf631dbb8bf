// Stands in for the shell and window-system services the dialogs call: the
// file and folder choosers, the clipboard, opening an address with the desktop's default
// handler, the class cursor, the program's arguments and standard output, and
// the end of the program.
#pragma once

#include <string>
#include <vector>

class CDialog;

// Prepares the platform for the program's windows, first thing in main: the
// application with its name and icon, real message boxes, and sends from
// workers that reach the windows. It lasts until the program ends.
void InitPlatform(char* programPath);

// The arguments the program was started with, its own name left out: on
// POSIX the bytes as given, in whatever encoding the names have; on Windows
// the system's UTF-16 command line in UTF-8.
std::vector<std::string> ProgramArguments(int argc, char* argv[]);

// A file name given to the program as a chooser would give it: absolute, from
// the current folder, and written the way the program writes paths.
std::string GivenFilePath(const std::string& name);

enum class Stream { Output, Error };

// Writes text to standard output or standard error, also from a program that
// has no console of its own, when it was started from one.
void PrintText(const std::string& text, Stream stream = Stream::Output);

// Whether the program's windows can be shown: started over SSH or on a text
// console there is nowhere to show them, and the toolkit would end the program.
bool DisplayAvailable();

// Ends the program at once, jobs still running included: boxes asked for from
// now on are answered Cancel, and nothing is torn down that a worker may still use.
[[noreturn]] void ExitProgram(int code);

// filter is in the class library's syntax: "label|pattern|...||"; an empty
// pattern lists every file. Returns false when the person cancels, or when a
// name chosen shows in the chooser as another's in its folder does (on Linux,
// names that are not UTF-8): then path (paths) holds it as shown, else it is
// left empty; the folder chooser too. Without mustExist a new name may be typed.
bool ChooseOpenFile(CDialog* owner, const std::string& title, const std::string& filter, std::string& path,
                    bool mustExist = true);
bool ChooseOpenFiles(CDialog* owner, const std::string& title, const std::string& filter,
                     std::vector<std::string>& paths);
bool ChooseFolder(CDialog* owner, const std::string& title, std::string& path);
// The chooser of a name to save to, opened at path (a folder and the name
// offered); the name chosen in path. It asks nothing of a file that is there:
// whoever writes asks before replacing it.
bool ChooseSaveFile(CDialog* owner, const std::string& title, const std::string& filter, std::string& path);

// Puts the text on the clipboard, in place of whatever it held.
void CopyToClipboard(const std::string& text);

// The program's name as the platform keeps it: the caption of its own warnings.
std::string ProgramName();

// Opens the text, an address, with the desktop's default handler.
void ShellExecute(const std::string& text);

// The pointer shape every window of the program shows: the hand or the arrow.
void SetClassCursor(bool hand);
