// The Win32 API, as every Windows source of the program includes it.
#pragma once

#include <windows.h>

// The program's own functions of these names take UTF-8 text and keep their
// names; the system's are called by their wide names.
#undef MessageBox
#undef LoadString
