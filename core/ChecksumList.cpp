#include "core/ChecksumList.h"

#include "platform/FileSystemPath.h"
#include "platform/Path.h"

#include <algorithm>
#include <cctype>

namespace {

bool IsHexDigit(unsigned char c)
{
    return std::isxdigit(c) != 0;
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

// The digits of a digest of algorithm, or of whichever algorithm their count names.
std::optional<ExpectedDigest> Digits(std::string_view digits, std::optional<DigestAlgorithm> algorithm)
{
    if (!std::all_of(digits.begin(), digits.end(), IsHexDigit))
        return std::nullopt;
    const std::optional<DigestAlgorithm> named = AlgorithmOfDigits(digits.size());
    if (!named || (algorithm && *algorithm != *named))
        return std::nullopt;
    return ExpectedDigest{*named, Lower(digits)};
}

// The name of an escaped line: "\\" a backslash, "\n" a line break, "\r" a carriage return.
std::optional<std::string> Unescape(std::string_view name)
{
    std::string plain;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '\\') {
            plain += name[i];
            continue;
        }
        if (++i == name.size())
            return std::nullopt;
        switch (name[i]) {
        case '\\':
            plain += '\\';
            break;
        case 'n':
            plain += '\n';
            break;
        case 'r':
            plain += '\r';
            break;
        default:
            return std::nullopt;
        }
    }
    return plain;
}

// "SHA256 (name) = HEX"; the name ends at the last ") = ".
std::optional<ChecksumEntry> ParseTagged(std::string_view line)
{
    const std::size_t open = line.find(" (");
    const std::size_t close = line.rfind(") = ");
    if (open == std::string_view::npos || close == std::string_view::npos || close < open + 2)
        return std::nullopt;
    const std::optional<DigestAlgorithm> algorithm = FindDigestAlgorithm(line.substr(0, open));
    if (!algorithm || line.substr(0, open) != NamesOf(*algorithm).tag)
        return std::nullopt;
    std::optional<ExpectedDigest> digest = Digits(line.substr(close + 4), algorithm);
    if (!digest)
        return std::nullopt;
    return ChecksumEntry{std::move(*digest), std::string(line.substr(open + 2, close - open - 2))};
}

// "HEX  name" or "HEX *name".
std::optional<ChecksumEntry> ParseUntagged(std::string_view line)
{
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos || space + 2 >= line.size() || (line[space + 1] != ' ' && line[space + 1] != '*'))
        return std::nullopt;
    std::optional<ExpectedDigest> digest = Digits(line.substr(0, space), std::nullopt);
    if (!digest)
        return std::nullopt;
    return ChecksumEntry{std::move(*digest), std::string(line.substr(space + 2))};
}

} // namespace

const DigestAlgorithmNames& NamesOf(DigestAlgorithm algorithm)
{
    for (const DigestAlgorithmNames& names : kDigestAlgorithms)
        if (names.algorithm == algorithm)
            return names;
    return kDigestAlgorithms[0];
}

std::optional<DigestAlgorithm> FindDigestAlgorithm(std::string_view name)
{
    for (const DigestAlgorithmNames& names : kDigestAlgorithms)
        if (SameLetters(name, names.option) || SameLetters(name, names.shown))
            return names.algorithm;
    return std::nullopt;
}

std::optional<DigestAlgorithm> AlgorithmOfDigits(std::size_t digits)
{
    for (const DigestAlgorithmNames& names : kDigestAlgorithms)
        if (2 * DigestSize(names.algorithm) == digits)
            return names.algorithm;
    return std::nullopt;
}

std::optional<DigestAlgorithm> ChecksumListAlgorithm(const std::string& path)
{
    for (const DigestAlgorithmNames& names : kDigestAlgorithms) {
        const std::string_view extension = names.extension;
        if (path.size() > extension.size() && SameLetters(std::string_view(path).substr(path.size() - extension.size()), extension))
            return names.algorithm;
    }
    return std::nullopt;
}

std::string HexDigits(const unsigned char* bytes, std::size_t count, bool upperCase)
{
    const char* const digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text(2 * count, '0');
    for (std::size_t i = 0; i < count; ++i) {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 0x0F];
    }
    return text;
}

std::optional<ExpectedDigest> ParseExpectedDigest(std::string_view text)
{
    std::string packed;
    for (const unsigned char c : text)
        if (!std::isspace(c))
            packed += static_cast<char>(c);
    std::optional<DigestAlgorithm> algorithm;
    std::string_view digits = packed;
    if (const std::size_t colon = digits.find(':'); colon != std::string_view::npos) {
        algorithm = FindDigestAlgorithm(digits.substr(0, colon));
        if (!algorithm)
            return std::nullopt;
        digits.remove_prefix(colon + 1);
    }
    return Digits(digits, algorithm);
}

std::optional<ChecksumEntry> ParseChecksumLine(std::string_view line)
{
    // Lists written on Windows end their lines with a carriage return.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    const bool escaped = !line.empty() && line.front() == '\\';
    if (escaped)
        line.remove_prefix(1);
    std::optional<ChecksumEntry> entry = ParseUntagged(line);
    if (!entry)
        entry = ParseTagged(line);
    if (!entry || !escaped)
        return entry;
    std::optional<std::string> name = Unescape(entry->name);
    if (!name)
        return std::nullopt;
    entry->name = std::move(*name);
    return entry;
}

bool ChecksumListReader::Next(Line& line)
{
    LineReader::Line read;
    do {
        if (!m_lines.Next(read))
            return false;
    } while (!read.overlong && read.text.starts_with('#'));
    line.number = read.number;
    line.entry = read.overlong ? std::nullopt : ParseChecksumLine(read.text);
    return true;
}

std::string ListedPath(const std::string& listPath, const std::string& name)
{
    if (FileSystemPath(name).is_absolute() || (!name.empty() && PATH_SEPARATORS.find(name.front()) != std::string_view::npos))
        return name;
    const std::size_t cut = listPath.find_last_of(PATH_SEPARATORS);
    return listPath.substr(0, cut == std::string::npos ? 0 : cut + 1) + name;
}

bool SamePathText(const std::string& a, const std::string& b)
{
    return FileSystemPath(a).lexically_normal() == FileSystemPath(b).lexically_normal();
}

bool SameLetters(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}
