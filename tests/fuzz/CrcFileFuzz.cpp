// The .crc file a file manager writes beside the parts it splits, in any
// bytes: "filename=", "size=" and "crc32=" lines, for the whole file.

#include "core/CrcLists.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CFile file;
    fuzz::OpenWith(file, "list.crc", data, size);
    const CrcList list = ReadCrcFile(file);
    // Either the one whole file, named, sized and summed, or the line that is wrong.
    if (list.badLine != 0) {
        fuzz::Require(list.entries.empty(), "a refused .crc gives no entry");
        return 0;
    }
    fuzz::Require(list.entries.size() == 1, "a .crc names one file");
    const CrcEntry& whole = list.entries.front();
    fuzz::Require(!whole.name.empty() && whole.size.has_value() && whole.line > 0, "the whole file is named and sized");
    return 0;
}
