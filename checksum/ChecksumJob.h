// The worker routine of a checksum: opens the file, runs the MD5 engine,
// reports, and hands the digest to the dialog.
#pragma once

#include "platform/Messages.h"

#include <string>

// Everything a checksum job needs, copied from the dialog before the job starts.
struct ChecksumJobInputs {
    std::string strFile;
    HWND hWnd = 0;
};

// Returns 0 after the digest was handed to the dialog, 1 otherwise.
unsigned ChecksumThreadProc(const ChecksumJobInputs& inputs);
