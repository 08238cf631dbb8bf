// The worker routine of a join: checks the sources, asks, runs the join
// engine, reports.
#pragma once

#include "platform/Messages.h"

#include <string>
#include <vector>

// Everything a join job needs, copied from the dialog before the job starts.
struct JoinJobInputs {
    std::vector<std::string> arrSrcFiles;
    std::string strDstFile;
    HWND hWnd = 0;
};

// Returns 0 after a successful join, 1 otherwise.
unsigned JoinThreadProc(const JoinJobInputs& inputs);
