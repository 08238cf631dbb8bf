// A checksum file in any bytes, read line by line as Checksum and Join read
// one; and each line alone through the line parser.

#include "core/ChecksumList.h"
#include "tests/fuzz/FuzzInput.h"

#include <algorithm>
#include <cctype>

namespace {

// What every entry the reader gives must be, whatever the list held.
void CheckEntry(const ChecksumEntry& entry)
{
    const std::string& digits = entry.digest.digits;
    fuzz::Require(digits.size() == 2 * DigestSize(entry.digest.algorithm), "the digits fit the algorithm");
    fuzz::Require(std::all_of(digits.begin(), digits.end(),
                              [](unsigned char c) { return std::isdigit(c) || (c >= 'a' && c <= 'f'); }),
                  "the digits are lower-case hexadecimal");
    fuzz::Require(!entry.name.empty(), "an entry names a file");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CFile file;
    fuzz::OpenWith(file, "list", data, size);
    ChecksumListReader reader(file);
    ChecksumListReader::Line line;
    std::uint64_t previous = 0;
    try {
        while (reader.Next(line)) {
            fuzz::Require(line.number > previous, "lines are numbered in order");
            previous = line.number;
            if (line.entry)
                CheckEntry(*line.entry);
        }
    } catch (const CFileException&) {
        fuzz::Require(false, "a list in a regular file reads without a file error");
    }
    // The whole input as one line, as a digest's field may be given one.
    const std::string_view text = fuzz::Text(data, size);
    if (text.find('\n') == std::string_view::npos)
        if (const std::optional<ChecksumEntry> entry = ParseChecksumLine(text))
            CheckEntry(*entry);
    // The input as a file's name: the line the program writes for it reads
    // back as the same bytes, and the report shows it on one line.
    const std::string name(text);
    if (!name.empty()) {
        const std::string written = ChecksumLine(std::string(64, 'a'), name);
        fuzz::Require(written.ends_with('\n'), "a written line ends with its line break");
        const std::optional<ChecksumEntry> read = ParseChecksumLine(std::string_view(written).substr(0, written.size() - 1));
        fuzz::Require(read && read->name == name && read->digest.digits == std::string(64, 'a'),
                      "a name written into a list reads back as itself");
        const std::string shown = ShownListName(name);
        fuzz::Require(shown.find_first_of("\n\r") == std::string::npos, "a name shown in a report takes one line");
    }
    return 0;
}
