// Digests as people are handed them: an algorithm's names, a digest typed or
// pasted, and checksum files, line by line, in the forms the system tools
// write: "HEX  name", "HEX *name" (a leading "\" when the name holds a
// backslash or a line break, escaped), and "SHA256 (name) = HEX".
#pragma once

#include "core/LineReader.h"
#include "platform/Digest.h"
#include "platform/File.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct DigestAlgorithmNames {
    DigestAlgorithm algorithm;
    // As the system tools are named (sha256sum) and the command line takes it.
    const char* option;
    // As the BSD form tags a line.
    const char* tag;
    // As a person reads it.
    const char* shown;
    // A checksum file's, as the system tools' users name them.
    const char* extension;
};

// In the order the Checksum dialog offers them; MD5 first, the default.
inline constexpr DigestAlgorithmNames kDigestAlgorithms[] = {
    {DigestAlgorithm::MD5, "md5", "MD5", "MD5", ".md5"},
    {DigestAlgorithm::SHA1, "sha1", "SHA1", "SHA-1", ".sha1"},
    {DigestAlgorithm::SHA256, "sha256", "SHA256", "SHA-256", ".sha256"},
    {DigestAlgorithm::SHA512, "sha512", "SHA512", "SHA-512", ".sha512"},
};

const DigestAlgorithmNames& NamesOf(DigestAlgorithm algorithm);
// By any of its names, in any case.
std::optional<DigestAlgorithm> FindDigestAlgorithm(std::string_view name);
// The algorithm whose digests have that many hexadecimal digits.
std::optional<DigestAlgorithm> AlgorithmOfDigits(std::size_t digits);
// The algorithm a checksum file is for, by its name's extension; none for any other file.
std::optional<DigestAlgorithm> ChecksumListAlgorithm(const std::string& path);

std::string HexDigits(const unsigned char* bytes, std::size_t count, bool upperCase);

struct ExpectedDigest {
    DigestAlgorithm algorithm;
    // Lower case, nothing else.
    std::string digits;
};

// A digest as a person gives it: the digits in either case, spaces anywhere
// and a leading "algorithm:" ignored; its length names the algorithm. None
// when the text is no digest.
std::optional<ExpectedDigest> ParseExpectedDigest(std::string_view text);

struct ChecksumEntry {
    ExpectedDigest digest;
    // As the list gives it, unescaped: relative to the list's folder unless absolute.
    std::string name;
};

// One line of a checksum file, without its line break; none when it does not parse.
std::optional<ChecksumEntry> ParseChecksumLine(std::string_view line);

// Reads a checksum file one line at a time, in memory bounded by the longest
// line it takes, whatever the file holds.
class ChecksumListReader {
public:
    // Longer lines are reported as lines that do not parse, and passed over unread.
    static constexpr std::size_t kMaxLine = LineReader::kMaxLine;

    struct Line {
        // Counted from 1, as an editor does.
        std::uint64_t number = 0;
        // None for a line that does not parse.
        std::optional<ChecksumEntry> entry;
    };

    // Reads file, open for reading, from where it stands.
    explicit ChecksumListReader(CFile& file) : m_lines(file) {}

    // The next line, comments ("#" first) passed over; false at the end of
    // the file. A carriage return before a line break is no part of the
    // line, as sha256sum -c takes it. Throws the file's read errors.
    bool Next(Line& line);

private:
    LineReader m_lines;
};

// Where a name a checksum file gives is: relative to the list's folder unless absolute.
std::string ListedPath(const std::string& listPath, const std::string& name);
// True when two paths name one file as written, "." and ".." resolved.
bool SamePathText(const std::string& a, const std::string& b);
// True when two texts are the same letter for letter, whatever their case:
// digits, algorithm names, keys and device names.
bool SameLetters(std::string_view a, std::string_view b);
