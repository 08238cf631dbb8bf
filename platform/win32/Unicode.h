// Text crosses the Win32 boundary as UTF-16; inside the program it is UTF-8,
// and paths are written as the system's windows write them, with '\'.
#pragma once

#include <string>

std::wstring Widen(const std::string& text);
std::string Narrow(const std::wstring& text);

// A path from the system as the program keeps and shows it.
std::string ProgramPath(const std::wstring& path);

// The path as the system takes it: UTF-16, made absolute with its '/' turned
// into '\', and in the \\?\ form, which has no 260-character limit. Devices
// (\\.\NUL, \\.\pipe\...) and paths already in that form are left as they are.
std::wstring SystemPath(const std::string& path);
