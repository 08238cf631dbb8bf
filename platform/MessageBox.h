// Stands in for MessageBoxW without an owner window. The program installs a
// presenter at start-up that shows a real box; tests install one that answers
// as scripted.
#pragma once

#include <functional>
#include <string>

#ifdef _WIN32
#include "platform/win32/Windows.h"
#else
constexpr unsigned MB_OK = 0x0000;
constexpr unsigned MB_OKCANCEL = 0x0001;
constexpr unsigned MB_YESNO = 0x0004;
constexpr unsigned MB_ICONINFORMATION = 0x0040;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
#endif

using MessageBoxPresenter = std::function<int(const std::string& text, const std::string& caption, unsigned flags)>;

// Returns the presenter that was installed before.
MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter);

// Shows the box from the calling thread and waits for the answer. With no
// presenter installed nobody can answer, which counts as Cancel.
int MessageBox(const std::string& text, const std::string& caption, unsigned flags);

#ifdef _WIN32
// The system's MessageBoxW without an owner window: the presenter the program
// installs on Windows.
int PresentSystemMessageBox(const std::string& text, const std::string& caption, unsigned flags);
#endif
