// The checksum file of a set of parts, found beside the parts: one this
// program's split writes (NAME.sha256) or the system tools' (.sha1, .md5,
// .sha512), an .sfv, or the .crc other file managers write when they split.
#pragma once

#include "platform/Digest.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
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

// Paths as keys, the same for every spelling SamePathText takes as one.
struct PathKeyHash {
    std::size_t operator()(const std::filesystem::path& path) const { return std::filesystem::hash_value(path); }
};
using PathKeys = std::unordered_map<std::filesystem::path, std::size_t, PathKeyHash>;

// The key of a path: its normal form, "." and ".." resolved.
std::filesystem::path PathKey(const std::string& path);

struct SetChecks {
    SetChecks() = default;
    // partIndex points into parts.
    SetChecks(const SetChecks&) = delete;
    SetChecks& operator=(const SetChecks&) = delete;
    SetChecks(SetChecks&&) = default;
    SetChecks& operator=(SetChecks&&) = default;

    std::string listPath;
    // None for CRC-32.
    std::optional<DigestAlgorithm> algorithm;
    // When the list was last written, as PathEntry gives it.
    std::int64_t listModified = 0;
    // The parts of the set it names, in its order, each once: "./name" and
    // "name" are one entry, as for sha256sum -c, and a second line for a part
    // is dropped when it gives the same digits.
    std::vector<ListedFile> parts;
    // The place of each of parts by the key of its path.
    PathKeys partIndex;
    std::optional<ListedFile> whole;
    // A line that does not parse, that names a whole file that is no bare
    // name in the parts' folder, or that names a file of the set again with
    // other digits; 0 when there is none.
    std::uint64_t badLine = 0;

    // The part whose line names the file at path, however the path is written; none.
    const ListedFile* PartAt(const std::string& path) const;
};

// The checksum file of the set whose parts are named base.0001 (or base.001)
// on, when one lies beside them: base.sha256, .sha512, .sha1, .md5, .sfv or
// .crc, the first there. Throws the list's read errors. Whether the parts it
// names are there is left to the caller, who may have looked already.
std::optional<SetChecks> FindSetChecks(const std::string& base);
