// The checksum file of a set of parts, found beside the parts: one this
// program's split writes (NAME.sha256) or the system tools' (.sha1, .md5,
// .sha512), an .sfv, or the .crc other file managers write when they split.
#pragma once

#include "platform/Digest.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A file of the set as the checksum file gives it.
struct ListedFile {
    // A part where the list's folder puts it; the whole file, a bare name,
    // in the parts' own folder.
    std::string path;
    // Lower-case hexadecimal: a digest's digits, or a CRC-32's eight.
    std::string digits;
    // Only a .crc gives one, for the whole file.
    std::optional<std::uint64_t> size;
    std::uint64_t line = 0;
};

struct SetChecks {
    SetChecks() = default;
    // missing points into parts.
    SetChecks(const SetChecks&) = delete;
    SetChecks& operator=(const SetChecks&) = delete;
    SetChecks(SetChecks&&) = default;
    SetChecks& operator=(SetChecks&&) = default;

    std::string listPath;
    // None for CRC-32.
    std::optional<DigestAlgorithm> algorithm;
    // The parts of the set it names, in its order.
    std::vector<ListedFile> parts;
    std::optional<ListedFile> whole;
    // Those of parts that are not there, as files to read.
    std::vector<const ListedFile*> missing;
    // A line that does not parse, or that names a whole file that is no bare
    // name in the parts' folder; 0 when there is none.
    std::uint64_t badLine = 0;
};

// The checksum file of the set whose parts are named base.0001 (or base.001)
// on, when one lies beside them: base.sha256, .sha512, .sha1, .md5, .sfv or
// .crc, the first there. Throws the list's read errors.
std::optional<SetChecks> FindSetChecks(const std::string& base);
