// The checksum file Join finds beside a set of parts, in any bytes: the
// first byte picks its kind (.sha256, .sha512, .sha1, .md5, .sfv or .crc),
// the rest is the list. What Join makes of it decides which files are
// checked against which line, and which name the join offers to write.

#include "core/CrcLists.h"
#include "join/SetChecks.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstdio>
#include <iterator>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static constexpr const char* kExtensions[] = {".sha256", ".sha512", ".sha1", ".md5", ".sfv", ".crc"};
    if (size == 0)
        return 0;
    const std::string base = fuzz::ScratchPath("m");
    for (const char* extension : kExtensions)
        std::remove((base + extension).c_str());
    fuzz::WriteScratch(std::string("m") + kExtensions[data[0] % std::size(kExtensions)], data + 1, size - 1);
    std::optional<SetChecks> checks;
    try {
        checks = FindSetChecks(base);
    } catch (const CFileException&) {
        fuzz::Require(false, "a list in a regular file reads without a file error");
    }
    fuzz::Require(checks.has_value(), "the list beside the parts is found");
    // Every file the list gives, to read or to write, is in the parts' own
    // folder; the one the join may write has a bare name there.
    const std::string folder = base.substr(0, base.size() - 1);
    for (const ListedFile& part : checks->parts)
        fuzz::Require(part.path.starts_with(folder), "a part is in the parts' folder");
    if (checks->whole) {
        const std::string& path = checks->whole->path;
        fuzz::Require(path.starts_with(folder) && IsBareFileName(path.substr(folder.size())),
                      "the whole file is a bare name in the parts' folder");
    }
    return 0;
}
