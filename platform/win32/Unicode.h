// Text crosses the Win32 boundary as UTF-16; inside the program it is UTF-8.
#pragma once

#include <string>

std::wstring Widen(const std::string& text);
std::string Narrow(const std::wstring& text);

// A path from the system as the program writes paths: UTF-8, with '/',
// which the system takes as well.
std::string ProgramPath(const std::wstring& path);
