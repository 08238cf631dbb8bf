/*
 * Turns the text of two CRC-32 list formats into CrcEntry records and screens the file names such
 * lists carry. Both readers pull lines through a LineReader, trim them and stop at the first bad
 * one, leaving its number in badLine. An .sfv yields an entry per line and keeps those read before
 * a bad line; a .crc yields a single entry, or none unless all its fields are there.
 * IsBareFileName stands apart: neither reader calls it, so an entry's name comes back unscreened.
 */
#include "core/CrcLists.h"

#include "core/ChecksumList.h"
#include "core/LineReader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t';
}

// The result views the caller's characters, so a name that is kept is copied into a std::string.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// The name and CRC of an .sfv line: the CRC is its last word, the name all before it.
std::optional<CrcEntry> ParseSfvLine(std::string_view text)
{
    text = Trimmed(text);
    // Splitting at the last blank lets a name hold blanks: "my file.bin 1A2B3C4D" gives "my
    // file.bin" and 0x1A2B3C4D.
    const std::size_t space = text.find_last_of(" \t");
    if (space == std::string_view::npos)
        return std::nullopt;
    const std::optional<std::uint32_t> crc = ParseCrcDigits(text.substr(space + 1));
    const std::string_view name = Trimmed(text.substr(0, space));
    if (!crc || name.empty())
        return std::nullopt;
    return CrcEntry{std::string(name), *crc, std::nullopt, 0};
}

} // namespace

std::optional<std::uint32_t> ParseCrcDigits(std::string_view text)
{
    std::uint32_t value = 0;
    if (text.size() != 8 || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return std::nullopt;
    // Cannot fail or overflow: eight digits, already checked, fill exactly 32 bits.
    std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return value;
}

CrcList ReadSfvList(CFile& file)
{
    CrcList list;
    LineReader reader(file);
    LineReader::Line line;
    while (list.badLine == 0 && reader.Next(line)) {
        const std::string_view text = Trimmed(line.text);
        // An overlong line is never passed over as a comment, even if it starts with ";": it
        // becomes the bad line.
        if (!line.overlong && (text.empty() || text.front() == ';'))
            continue;
        std::optional<CrcEntry> entry = line.overlong ? std::nullopt : ParseSfvLine(text);
        // Blank lines and comments do not count towards the limit; the 10001st entry is the one
        // reported.
        if (!entry || list.entries.size() == kMaxCrcEntries) {
            list.badLine = line.number;
            break;
        }
        entry->line = line.number;
        list.entries.push_back(std::move(*entry));
    }
    return list;
}

CrcList ReadCrcFile(CFile& file)
{
    CrcList list;
    CrcEntry whole;
    // A CRC of 0 is valid, so whole.crc cannot tell whether it was set; the size, being optional,
    // needs no such flag.
    bool named = false;
    bool summed = false;
    LineReader reader(file);
    LineReader::Line line;
    while (list.badLine == 0 && reader.Next(line)) {
        const std::string_view text = Trimmed(line.text);
        if (!line.overlong && text.empty())
            continue;
        const std::size_t equals = text.find('=');
        const std::string_view key = Trimmed(text.substr(0, equals));
        const std::string_view value = equals == std::string_view::npos ? "" : Trimmed(text.substr(equals + 1));
        std::uint64_t size = 0;
        // The end is compared below, so that "12 kB" is refused though its leading digits parse; a
        // number too big for 64 bits sets error.
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), size);
        const std::optional<std::uint32_t> crc = ParseCrcDigits(value);
        if (line.overlong || equals == std::string_view::npos) {
            list.badLine = line.number;
        } else if (SameLetters(key, "filename") && !named && !value.empty()) {
            whole.name = std::string(value);
            whole.line = line.number;
            named = true;
        } else if (SameLetters(key, "size") && !whole.size && error == std::errc() && end == value.data() + value.size()
                   && !value.empty()) {
            whole.size = size;
        } else if (SameLetters(key, "crc32") && !summed && crc) {
            whole.crc = *crc;
            summed = true;
        } else {
            // An unknown key, a repeated one and a malformed value all end here.
            list.badLine = line.number;
        }
    }
    // The file names its whole file, with the size and the CRC; a missing line is reported after the last.
    if (list.badLine == 0 && !(named && whole.size && summed))
        list.badLine = line.number + 1;
    if (list.badLine == 0)
        list.entries.push_back(std::move(whole));
    return list;
}

bool IsBareFileName(std::string_view name)
{
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string_view::npos
        || name.find('\0') != std::string_view::npos)
        return false;
    // Windows takes a device name with any extension, and trailing points and spaces, as the device.
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.'))
        stem.remove_suffix(1);
    constexpr std::array<std::string_view, 4> kDevices = {"CON", "PRN", "AUX", "NUL"};
    if (std::any_of(kDevices.begin(), kDevices.end(), [&](std::string_view device) { return SameLetters(stem, device); }))
        return false;
    // Exactly one digit: "COM1" is refused, "COM10" is not.
    const bool numbered = stem.size() == 4 && std::isdigit(static_cast<unsigned char>(stem[3]))
        && (SameLetters(stem.substr(0, 3), "COM") || SameLetters(stem.substr(0, 3), "LPT"));
    return !numbered;
}
