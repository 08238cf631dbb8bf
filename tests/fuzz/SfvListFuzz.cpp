// An .sfv list in any bytes: "name CRC" lines and ";" comments.

#include "core/Crc32.h"
#include "core/CrcLists.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CFile file;
    fuzz::OpenWith(file, "list.sfv", data, size);
    const CrcList list = ReadSfvList(file);
    fuzz::Require(list.entries.size() <= kMaxCrcEntries, "the entries are bounded");
    std::uint64_t previous = 0;
    for (const CrcEntry& entry : list.entries) {
        fuzz::Require(entry.line > previous, "entries come in the list's order");
        previous = entry.line;
        fuzz::Require(!entry.name.empty() && !entry.size, "an .sfv entry is a name and a CRC");
        // The CRC as the program writes it reads back as itself.
        fuzz::Require(ParseCrcDigits(CrcDigits(entry.crc)) == entry.crc, "a CRC's digits read back");
    }
    fuzz::Require(list.badLine == 0 || list.badLine > previous, "the line refused follows the entries taken");
    return 0;
}
