/*
 * Shows UTF-8 text in a system message box that has no owner window.
 */
#include "platform/MessageBox.h"

#include "platform/win32/Unicode.h"

int PresentSystemMessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    return ::MessageBoxW(nullptr, Widen(text).c_str(), Widen(caption).c_str(), flags);
}
