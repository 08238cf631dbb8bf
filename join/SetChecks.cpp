#include "join/SetChecks.h"

#include "core/ChecksumList.h"
#include "core/Crc32.h"
#include "core/CrcLists.h"
#include "core/PartNames.h"
#include "join/PartSiblings.h"
#include "platform/FileSystemPath.h"
#include "platform/Path.h"

#include <string_view>

namespace {

constexpr const char* kListExtensions[] = {".sha256", ".sha512", ".sha1", ".md5", ".sfv", ".crc"};

// The name without a leading "./" (as find . writes names): the same file
// for sha256sum -c, and so the same entry.
std::string_view WithoutDotFolder(std::string_view name)
{
    const auto isSeparator = [](char c) { return PATH_SEPARATORS.find(c) != std::string_view::npos; };
    while (name.size() > 2 && name[0] == '.' && isSeparator(name[1])) {
        name.remove_prefix(2);
        while (!name.empty() && isSeparator(name.front()))
            name.remove_prefix(1);
    }
    return name;
}

// A second line for a file the list has named before is passed over when it
// gives the same digits, and refused when it gives others.
void NamedAgain(SetChecks& checks, const ListedFile& earlier, const ListedFile& file)
{
    if (earlier.digits != file.digits || earlier.size != file.size)
        checks.badLine = file.line;
}

// A list entry's place in the set: a part of it, its whole file, or neither.
void Place(SetChecks& checks, const std::string& base, ListedFile file, const std::string& listed)
{
    const std::string name(WithoutDotFolder(listed));
    const std::string baseName = PathFindFileName(base);
    if (name == baseName) {
        file.path = base;
        if (checks.whole)
            NamedAgain(checks, *checks.whole, file);
        else
            checks.whole = std::move(file);
        return;
    }
    const std::optional<PartName> part = ParsePartName(name);
    // Lines for other files are theirs: a list may hold more than one set.
    if (!part || part->base != baseName)
        return;
    file.path = ListedPath(checks.listPath, name);
    const auto [at, added] = checks.partIndex.emplace(PathKey(file.path), checks.parts.size());
    if (added)
        checks.parts.push_back(std::move(file));
    else
        NamedAgain(checks, checks.parts[at->second], file);
}

void ReadDigestList(SetChecks& checks, const std::string& base, CFile& file)
{
    ChecksumListReader reader(file);
    ChecksumListReader::Line line;
    while (checks.badLine == 0 && reader.Next(line)) {
        if (!line.entry || line.entry->digest.algorithm != *checks.algorithm) {
            checks.badLine = line.number;
            break;
        }
        Place(checks, base, {"", line.entry->digest.digits, std::nullopt, line.number}, line.entry->name);
    }
}

void ReadCrcList(SetChecks& checks, const std::string& base, CFile& file, bool sfv)
{
    const CrcList list = sfv ? ReadSfvList(file) : ReadCrcFile(file);
    checks.badLine = list.badLine;
    for (const CrcEntry& entry : list.entries) {
        ListedFile listed{"", CrcDigits(entry.crc), entry.size, entry.line};
        if (sfv) {
            Place(checks, base, std::move(listed), entry.name);
            if (checks.badLine != 0)
                break;
            continue;
        }
        // The file other file managers join into: a name of its own, in the parts' folder.
        if (!IsBareFileName(entry.name)) {
            checks.badLine = entry.line;
            break;
        }
        const std::size_t cut = base.size() - PathFindFileName(base).size();
        listed.path = base.substr(0, cut) + entry.name;
        checks.whole = std::move(listed);
    }
}

} // namespace

std::filesystem::path PathKey(const std::string& path)
{
    return FileSystemPath(path).lexically_normal();
}

const ListedFile* SetChecks::PartAt(const std::string& path) const
{
    const auto found = partIndex.find(PathKey(path));
    return found == partIndex.end() ? nullptr : &parts[found->second];
}

std::optional<SetChecks> FindSetChecks(const std::string& base)
{
    for (const std::string extension : kListExtensions) {
        const std::string listPath = base + extension;
        if (EntryAt(listPath).kind != PathEntry::File)
            continue;
        CFile file;
        CFileException error;
        if (!file.Open(listPath, CFile::openReadExclusive, &error))
            throw error;
        SetChecks checks;
        checks.listPath = listPath;
        checks.listModified = EntryAt(listPath).modified;
        checks.algorithm = ChecksumListAlgorithm(listPath);
        if (checks.algorithm)
            ReadDigestList(checks, base, file);
        else
            ReadCrcList(checks, base, file, extension == ".sfv");
        return checks;
    }
    return std::nullopt;
}
