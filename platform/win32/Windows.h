// The Win32 API, as every Windows source of the program includes it.
#pragma once

#include <windows.h>

// The program's own functions of these names take UTF-8 text and keep their
// names; the system's are called by their wide names.
#undef CreateFont
#undef GetDlgItemText
#undef LoadString
#undef MessageBox
#undef SetDlgItemText
// The font weights are the program's CFont's own constants, of the same values.
#undef FW_BOLD
#undef FW_NORMAL
#undef FW_SEMIBOLD

// Whether the program runs under Wine, which has the Unix file system's
// symbolic links beside those of Windows, and answers some calls about
// them unlike Windows.
inline bool UnderWine()
{
    static const bool wine = ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return wine;
}
