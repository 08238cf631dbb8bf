// The worker routine of a split: asks, runs the split engine, reports.
#pragma once

#include "platform/Messages.h"

#include <cstdint>
#include <string>

// Everything a split job needs, copied from the dialog before the job starts,
// so the dialog may change or close while the job runs.
struct SplitJobInputs {
    std::string strInputFile;
    std::string strOutputDir;
    std::uint64_t ullPartSize = 0;
    HWND hWnd = 0;
    // NAME.sha256 beside the parts, in sha256sum's form: a line a part, then the whole file's.
    bool bWriteChecksums = false;
    // Equal parts instead of the part size: the size is the source's length
    // divided by this, rounded up. 0: the part size holds.
    std::uint32_t nPartCount = 0;
    // The part size is a medium's, not typed: a source no larger makes one
    // part, which the question says.
    bool bPresetSize = false;
};

// Returns 0 after a successful split, 1 otherwise.
unsigned SplitThreadProc(const SplitJobInputs& inputs);
