// What the program is asked to do by the arguments it is started with.
#pragma once

#include "platform/Digest.h"

#include <optional>
#include <string>
#include <vector>

enum class Command {
    Hub,      // no arguments: the hub, as always
    Split,    // one file
    Join,     // one file or more
    Compare,  // two files
    Checksum, // files and folders: one file alone is hashed, anything else written into a list
    Check,    // one checksum file, whose files are checked
    Help,     // the usage, on standard output
    Version,  // the version, on standard output
    Wrong,    // anything else: problem says what
};

struct CommandLine {
    Command command = Command::Hub;
    // As a chooser gives them: absolute, each an existing file or a link to
    // one; for Checksum folders as well.
    std::vector<std::string> files;
    // For Wrong: what was wrong, then the usage.
    std::string problem;
    // For Checksum: --algorithm, and --expect, a digest or a checksum file (then absolute, as files are).
    std::optional<DigestAlgorithm> algorithm{};
    std::string expected{};
    // For Checksum: --output, the checksum list to write, absolute as files are; empty when not given.
    std::string output{};
    // For Check: --report-unlisted, the box "Also name files not in the list" ticked when the dialog opens.
    bool reportUnlisted = false;
    // For Split: --write-checksums, the box "Write a checksum file" ticked when the dialog opens.
    bool writeChecksums = false;
    // For Split: --size, the size field's number and the unit box's index
    // (0 for neither), or the preset box's; --parts, the parts field's number (0 for none).
    unsigned splitSize = 0;
    int splitUnit = 0;
    int sizePreset = 0;
    unsigned partCount = 0;
};

// --split FILE, --join FILE..., --compare FILE1 FILE2, --checksum PATH...
// (with --algorithm NAME, --expect DIGEST|LIST and --output LIST anywhere),
// --check LIST (with --report-unlisted),
// --split FILE --write-checksums, --split FILE --parts N, --split FILE --size SIZE,
// --help, --version; "--" ends the options, for a file whose name begins
// with "-". Files without an option: one opens in Split (a part in Join),
// several in Join.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The options, one a line, as --help prints them.
std::string UsageText();

// The program's name and version, as --version prints it.
std::string VersionText();
