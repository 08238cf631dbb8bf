// The worker routine of a checksum: opens the file, runs the digest engine,
// reports, and hands the digest, and what it says of the one expected, to
// the dialog. For a checksum file it checks every file the list names.
#pragma once

#include "core/ChecksumList.h"
#include "platform/Messages.h"

#include <optional>
#include <string>

// Everything a checksum job needs, copied from the dialog before the job starts.
struct ChecksumJobInputs {
    std::string strFile;
    HWND hWnd = 0;
    DigestAlgorithm algorithm = DigestAlgorithm::MD5;
    // The digest the file should have, as typed or pasted.
    std::optional<ExpectedDigest> expected{};
    // Or the checksum file whose line for the file holds it; its line's algorithm is the one used.
    std::string strExpectedList{};
    // Nothing is expected: when the file is a checksum list, by its name or
    // by its lines, every file it names is checked against its line.
    bool bCheckList = false;
};

// What the job hands the dialog once its result box is closed.
struct ChecksumOutcome {
    DigestAlgorithm algorithm = DigestAlgorithm::MD5;
    // Empty for a check of a list.
    std::string digest;
    // Whether the digest matches the one expected, or how a list's check went; empty with nothing expected.
    std::string verdict;
};

// Returns 0 after the outcome was handed to the dialog, 1 otherwise.
unsigned ChecksumThreadProc(const ChecksumJobInputs& inputs);
