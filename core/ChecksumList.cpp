#include "core/ChecksumList.h"

#include "platform/FileSystemPath.h"
#include "platform/Path.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

bool IsHexDigit(unsigned char c)
{
    return std::isxdigit(c) != 0;
}

bool IsControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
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

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view SkipBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

// "SHA256 (name) = HEX", or with no space before "(" and any spaces or tabs
// around "=", as sha256sum -c takes it; the name ends at the last ")".
std::optional<ChecksumEntry> ParseTagged(std::string_view line)
{
    const std::size_t open = line.find('(');
    const std::size_t close = line.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open + 2)
        return std::nullopt;
    std::string_view tag = line.substr(0, open);
    if (tag.ends_with(' '))
        tag.remove_suffix(1);
    const std::optional<DigestAlgorithm> algorithm = FindDigestAlgorithm(tag);
    if (!algorithm || tag != NamesOf(*algorithm).tag)
        return std::nullopt;
    std::string_view digits = SkipBlanks(line.substr(close + 1));
    if (!digits.starts_with('='))
        return std::nullopt;
    std::optional<ExpectedDigest> digest = Digits(SkipBlanks(digits.substr(1)), algorithm);
    if (!digest)
        return std::nullopt;
    return ChecksumEntry{std::move(*digest), std::string(line.substr(open + 1, close - open - 1))};
}

// "HEX  name", "HEX *name", or "HEX name": a space or a tab after the digits,
// then the mode ("*" binary, " " text) where one is given.
std::optional<ChecksumEntry> ParseUntagged(std::string_view line)
{
    const std::size_t end = line.find_first_of(" \t");
    if (end == std::string_view::npos || end + 1 == line.size())
        return std::nullopt;
    std::size_t name = end + 1;
    if (line[name] == ' ' || line[name] == '*')
        ++name;
    std::optional<ExpectedDigest> digest = Digits(line.substr(0, end), std::nullopt);
    if (!digest || name == line.size())
        return std::nullopt;
    return ChecksumEntry{std::move(*digest), std::string(line.substr(name))};
}

// The name with a backslash, a line break and a carriage return escaped, as
// the system tools write and read them back; with every control character
// escaped too, to be shown.
std::string Escaped(std::string_view name, bool everyControl)
{
    std::string escaped;
    for (const unsigned char c : name) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\n')
            escaped += "\\n";
        else if (c == '\r')
            escaped += "\\r";
        else if (everyControl && c == '\t')
            escaped += "\\t";
        else if (everyControl && IsControl(c))
            escaped += "\\x" + HexDigits(&c, 1, true);
        else
            escaped += static_cast<char>(c);
    }
    return escaped;
}

// The length of the space a pasted text has at its start: a space, a tab, a
// line break, or a no-break space (U+00A0, U+202F) as web pages give them.
std::size_t SpaceAt(std::string_view text)
{
    if (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        return 1;
    for (const std::string_view space : {"\xC2\xA0", "\xE2\x80\xAF"})
        if (text.starts_with(space))
            return space.size();
    return 0;
}

// The words of a pasted text, between its spaces.
std::vector<std::string_view> Words(std::string_view text)
{
    std::vector<std::string_view> words;
    while (!text.empty()) {
        if (const std::size_t space = SpaceAt(text); space != 0) {
            text.remove_prefix(space);
            continue;
        }
        std::size_t end = 1;
        while (end < text.size() && SpaceAt(text.substr(end)) == 0)
            ++end;
        words.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return words;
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

bool IsChecksumListName(const std::string& path)
{
    if (ChecksumListAlgorithm(path))
        return true;
    const std::string_view name = std::string_view(path).substr(path.find_last_of(PATH_SEPARATORS) + 1);
    const auto endsWith = [name](std::string_view end) {
        return name.size() >= end.size() && SameLetters(name.substr(name.size() - end.size()), end);
    };
    for (const DigestAlgorithmNames& names : kDigestAlgorithms)
        if (SameLetters(name, std::string(names.tag) + "SUMS"))
            return true;
    return endsWith("CHECKSUM") || (name.size() > 8 && endsWith(".DIGESTS"));
}

std::optional<ExpectedDigest> ParseExpectedDigest(std::string_view text)
{
    std::vector<std::string_view> words = Words(text);
    if (words.empty())
        return std::nullopt;
    std::optional<DigestAlgorithm> algorithm;
    if (const std::size_t colon = words.front().find(':'); colon != std::string_view::npos) {
        algorithm = FindDigestAlgorithm(words.front().substr(0, colon));
        if (!algorithm)
            return std::nullopt;
        words.front().remove_prefix(colon + 1);
        if (words.front().empty())
            words.erase(words.begin());
    }
    // A whole digest with more on its one line is the digest, whatever
    // follows it: the name of its file, as the system tools print it.
    // Nothing is packed into the length of another algorithm.
    if (words.size() > 1) {
        const auto at = [text](std::string_view word) { return static_cast<std::size_t>(word.data() - text.data()); };
        const std::string_view rest = text.substr(at(words[0]), at(words.back()) + words.back().size() - at(words[0]));
        std::optional<ExpectedDigest> digest = Digits(words[0], algorithm);
        if (digest && rest.find('\n') == std::string_view::npos)
            return digest;
    }
    // Otherwise the digits of one digest, in groups as web pages show them,
    // on one line or wrapped.
    std::string packed;
    for (const std::string_view word : words)
        packed += word;
    if (std::optional<ExpectedDigest> digest = Digits(packed, algorithm))
        return digest;
    // Or a line of the other form, "SHA256 (name) = HEX".
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    const std::string_view line = text.substr(first, last + 1 - first);
    if (algorithm || line.find('\n') != std::string_view::npos)
        return std::nullopt;
    std::optional<ChecksumEntry> entry = ParseChecksumLine(line);
    return entry ? std::optional<ExpectedDigest>(std::move(entry->digest)) : std::nullopt;
}

std::optional<ChecksumEntry> ParseChecksumLine(std::string_view line)
{
    // Lists written on Windows end their lines with a carriage return.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    line = SkipBlanks(line);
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
    entry->escaped = true;
    return entry;
}

std::string ChecksumLine(std::string_view digits, std::string_view name)
{
    const std::string escaped = Escaped(name, false);
    return (escaped.size() == name.size() ? "" : "\\") + std::string(digits) + "  " + escaped + "\n";
}

std::string ShownListName(std::string_view name)
{
    if (std::none_of(name.begin(), name.end(), [](unsigned char c) { return IsControl(c); }))
        return std::string(name);
    return "\\" + Escaped(name, true);
}

bool ChecksumListReader::PassOver(std::string_view& text, std::uint64_t number)
{
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (number == 1 && text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
    // A list signed in clear text: its header ("Hash: SHA256") ends at an
    // empty line, its lines that start with "-" are escaped with "- ", and
    // its signature follows them.
    switch (m_part) {
    case Part::SignedHeader:
        if (text.empty())
            m_part = Part::SignedText;
        return true;
    case Part::Signature:
        if (text == "-----END PGP SIGNATURE-----")
            m_part = Part::Plain;
        return true;
    case Part::SignedText:
        if (text == "-----BEGIN PGP SIGNATURE-----") {
            m_part = Part::Signature;
            return true;
        }
        if (text.starts_with("- "))
            text.remove_prefix(2);
        break;
    case Part::Plain:
        if (text == "-----BEGIN PGP SIGNED MESSAGE-----") {
            m_part = Part::SignedHeader;
            m_signed = true;
            return true;
        }
        break;
    }
    if (text.starts_with('#')) {
        // "# SHA512 HASH" heads the lines of one algorithm.
        const std::string_view heading = text.substr(1);
        const std::string_view name = heading.size() > 6 ? heading.substr(1, heading.size() - 6) : "";
        if (heading.starts_with(' ') && heading.ends_with(" HASH") && !name.empty()
            && name.find_first_of(" \t") == std::string_view::npos) {
            const std::optional<DigestAlgorithm> algorithm = FindDigestAlgorithm(name);
            m_section = algorithm ? Section::Named : Section::Other;
            m_sectionAlgorithm = algorithm.value_or(m_sectionAlgorithm);
        }
        return true;
    }
    if (text.empty())
        return true;
    if (m_section == Section::Other) {
        ++m_otherLines;
        return true;
    }
    return false;
}

bool ChecksumListReader::Next(Line& line)
{
    LineReader::Line read;
    do {
        if (!m_lines.Next(read))
            return false;
    } while (!read.overlong && PassOver(read.text, read.number));
    line.number = read.number;
    line.entry = read.overlong ? std::nullopt : ParseChecksumLine(read.text);
    if (line.entry && m_section == Section::Named && line.entry->digest.algorithm != m_sectionAlgorithm)
        line.entry.reset();
    return true;
}

bool HoldsChecksumLines(CFile& file)
{
    ChecksumListReader reader(file, ChecksumListReader::kMaxLine);
    ChecksumListReader::Line line;
    return reader.Next(line) && line.entry;
}

std::string ListedPath(const std::string& listPath, const std::string& name)
{
    if (FileSystemPath(name).is_absolute() || (!name.empty() && PATH_SEPARATORS.find(name.front()) != std::string_view::npos))
        return name;
    const std::size_t cut = listPath.find_last_of(PATH_SEPARATORS);
    return listPath.substr(0, cut == std::string::npos ? 0 : cut + 1) + name;
}

std::string FoundListedPath(const std::string& listPath, const ChecksumEntry& entry)
{
    std::string path = ListedPath(listPath, entry.name);
    // A GNU tool escapes a backslash it writes: in an escaped line it is part of the name.
    if (PATH_SEPARATORS.find('\\') != std::string_view::npos || entry.escaped
        || entry.name.find('\\') == std::string::npos || AnythingAt(path))
        return path;
    std::string name = entry.name;
    std::replace(name.begin(), name.end(), '\\', '/');
    std::string separated = ListedPath(listPath, name);
    return EntryAt(separated).kind == PathEntry::File ? separated : path;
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
