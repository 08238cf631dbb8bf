#include "join/SetChecks.h"

#include "core/ChecksumList.h"
#include "core/Crc32.h"
#include "core/CrcLists.h"
#include "join/PartSiblings.h"
#include "platform/Path.h"
#include "split/SplitNames.h"

namespace {

constexpr const char* kListExtensions[] = {".sha256", ".sha512", ".sha1", ".md5", ".sfv", ".crc"};

bool IsRegularFile(const std::string& path)
{
    return EntryAt(path).kind == PathEntry::File;
}

// A list entry's place in the set: a part of it, its whole file, or neither.
void Place(SetChecks& checks, const std::string& base, ListedFile file, const std::string& name)
{
    const std::string baseName = PathFindFileName(base);
    if (name == baseName) {
        file.path = base;
        checks.whole = std::move(file);
        return;
    }
    const std::optional<PartName> part = ParsePartName(name);
    // Lines for other files are theirs: a list may hold more than one set.
    if (!part || part->base != baseName)
        return;
    file.path = ListedPath(checks.listPath, name);
    checks.parts.push_back(std::move(file));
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

std::optional<SetChecks> FindSetChecks(const std::string& base)
{
    for (const std::string extension : kListExtensions) {
        const std::string listPath = base + extension;
        if (!IsRegularFile(listPath))
            continue;
        CFile file;
        CFileException error;
        if (!file.Open(listPath, CFile::openReadExclusive, &error))
            throw error;
        SetChecks checks;
        checks.listPath = listPath;
        checks.algorithm = ChecksumListAlgorithm(listPath);
        if (checks.algorithm)
            ReadDigestList(checks, base, file);
        else
            ReadCrcList(checks, base, file, extension == ".sfv");
        for (const ListedFile& part : checks.parts)
            if (!IsRegularFile(part.path))
                checks.missing.push_back(&part);
        return checks;
    }
    return std::nullopt;
}
