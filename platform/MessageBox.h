// Stands in for MessageBoxW without an owner window. The program installs a
// presenter at start-up that shows a real box; tests install one that answers
// as scripted.
#pragma once

#include <functional>
#include <string>

constexpr unsigned MB_OK = 0x0000;
constexpr unsigned MB_OKCANCEL = 0x0001;
constexpr unsigned MB_ICONINFORMATION = 0x0040;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

using MessageBoxPresenter = std::function<int(const std::string& text, const std::string& caption, unsigned flags)>;

// Returns the presenter that was installed before.
MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter);

// Shows the box from the calling thread and waits for the answer. With no
// presenter installed nobody can answer, which counts as Cancel.
int MessageBox(const std::string& text, const std::string& caption, unsigned flags);
