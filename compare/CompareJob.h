// The worker routine of a comparison: opens the first file, runs the compare
// engine, reports.
#pragma once

#include "platform/Messages.h"

#include <string>

// Everything a compare job needs, copied from the dialog before the job starts.
struct CompareJobInputs {
    std::string strFirstFile;
    std::string strSecondFile;
    HWND hWnd = 0;
};

// Returns 0 once the files are known to be identical or different, 1 otherwise.
unsigned CompareThreadProc(const CompareJobInputs& inputs);
