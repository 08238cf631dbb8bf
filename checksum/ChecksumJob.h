// The worker routine of a checksum: opens the file, runs the digest engine,
// reports, and hands the digest, and what it says of the one expected, to
// the dialog. For a checksum file it checks every file the list names; for
// several files and folders it writes a checksum list of every file in them.
#pragma once

#include "core/ChecksumList.h"
#include "platform/Messages.h"

#include <optional>
#include <string>
#include <vector>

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
    // A list's check also names the files under the list's folder that no line names.
    bool bReportUnlisted = false;
    // Or the files and folders whose every file is hashed into the checksum
    // list strList, given by its final name; strFile is then not read.
    std::vector<std::string> paths{};
    std::string strList{};
};

// What the job hands the dialog once its result box is closed.
struct ChecksumOutcome {
    DigestAlgorithm algorithm = DigestAlgorithm::MD5;
    // Empty for a check of a list.
    std::string digest;
    // Whether the digest matches the one expected, or how a list's check or
    // writing went; empty with nothing expected.
    std::string verdict;
    // For a list checked or written: the whole report, every name it has, as
    // text to save; the box shows the first of each kind.
    std::string report;
};

// Returns 0 after the outcome was handed to the dialog, 1 otherwise.
unsigned ChecksumThreadProc(const ChecksumJobInputs& inputs);
