// Digests as people are handed them: an algorithm's names, a digest typed or
// pasted, and checksum files, line by line, in the forms the system tools
// write and read back: "HEX  name", "HEX *name", "HEX name" (a leading "\"
// when the name holds a backslash, a line break or a carriage return,
// escaped), and "SHA256 (name) = HEX"; as published too, signed in clear
// text, or in sections of one algorithm each.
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
// True for the names lists are published under: an extension above, SHA256SUMS
// and its like, a name ending in CHECKSUM, and the extension .DIGESTS.
bool IsChecksumListName(const std::string& path);

std::string HexDigits(const unsigned char* bytes, std::size_t count, bool upperCase);

struct ExpectedDigest {
    DigestAlgorithm algorithm;
    // Lower case, nothing else.
    std::string digits;
};

// A digest as a person gives it: the digits in either case, in groups or
// whole, a leading "algorithm:" ignored, or a checksum line as the system
// tools print it, a whole digest then its file's name; spaces, tabs and
// no-break spaces alike. Its length names the algorithm. None when the text
// is no digest of any algorithm.
std::optional<ExpectedDigest> ParseExpectedDigest(std::string_view text);

struct ChecksumEntry {
    ExpectedDigest digest;
    // As the list gives it, unescaped: relative to the list's folder unless absolute.
    std::string name;
    // The line started with the backslash of an escaped name.
    bool escaped = false;
};

// One line of a checksum file, without its line break; none when it does not parse.
std::optional<ChecksumEntry> ParseChecksumLine(std::string_view line);

// The line the system tools write for a file, line break included, which
// they read back: a name holding a backslash, a line break or a carriage
// return is escaped, and its line starts with a backslash.
std::string ChecksumLine(std::string_view digits, std::string_view name);

// A name a list gives, as a report shows it: one holding a control
// character is escaped as the system tools escape it ("\\", "\n", "\r",
// and "\t" or "\xHH" for the others) behind a leading backslash, so that no
// name starts a line of its own.
std::string ShownListName(std::string_view name);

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

    // Reads file, open for reading, from where it stands, at most limit bytes of it.
    explicit ChecksumListReader(CFile& file, std::uint64_t limit = UINT64_MAX) : m_lines(file, limit) {}

    // The next line, empty lines and comments ("#" first) passed over, and a
    // byte-order mark before the first; false at the end of the file. A
    // carriage return before a line break is no part of the line, as
    // sha256sum -c takes it. Of a list signed in clear text, the signed
    // lines; of a list in sections ("# SHA512 HASH" before its lines), those
    // of the algorithms this program computes. Throws the file's read errors.
    bool Next(Line& line);

    // Whether the lines so far were signed in clear text: their signature is not checked here.
    bool Signed() const { return m_signed; }
    // How many lines so far were passed over as of a section of an algorithm this program does not compute.
    std::uint64_t OtherAlgorithmLines() const { return m_otherLines; }

private:
    enum class Part { Plain, SignedHeader, SignedText, Signature };
    // Of any algorithm until a section names one; then of that one, or of one not computed here.
    enum class Section { Any, Named, Other };

    // Whether the line is passed over; a signed line is taken out of its dash escape.
    bool PassOver(std::string_view& text, std::uint64_t number);

    LineReader m_lines;
    Part m_part = Part::Plain;
    bool m_signed = false;
    Section m_section = Section::Any;
    DigestAlgorithm m_sectionAlgorithm = DigestAlgorithm::MD5;
    std::uint64_t m_otherLines = 0;
};

// Whether the file, open for reading from its start, is a checksum list by
// its lines: the first that is not passed over parses. Reads at most a line's
// length of it.
bool HoldsChecksumLines(CFile& file);

// Where a name a checksum file gives is: relative to the list's folder unless absolute.
std::string ListedPath(const std::string& listPath, const std::string& name);
// The file a listed entry names, for reading it: ListedPath, except that on
// a system where '\\' is no separator, a name of a line that is not escaped,
// holding '\\' between folders as Windows tools write them, that names
// nothing as written is taken with '/' for each '\\' where that names
// something. Never a name to write through.
std::string FoundListedPath(const std::string& listPath, const ChecksumEntry& entry);
// True when two paths name one file as written, "." and ".." resolved.
bool SamePathText(const std::string& a, const std::string& b);
// True when two texts are the same letter for letter, whatever their case:
// digits, algorithm names, keys and device names.
bool SameLetters(std::string_view a, std::string_view b);
